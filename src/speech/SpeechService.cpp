#include "speech/SpeechEngine.h"

#include "common/LogCategories.h"
#include "speech/SpeechBacklog.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tesk {

struct SpeechService::Private {
    Private(SettingsStore& s, UserMessages& m, SpeechBackendFactory f, Timing t)
        : settings(s), messages(m), factory(std::move(f)), timing(std::move(t)), backlog(timing.keepAtMost)
    {
        if (!timing.alarms)
            timing.alarms = [] { return std::make_unique<TimerSpeechAlarm>(); };
        retry = timing.alarms();
        stall = timing.alarms();
    }

    SettingsStore& settings;
    UserMessages& messages;
    SpeechBackendFactory factory;
    Timing timing;
    QString voiceName = QStringLiteral("ERROR");
    std::unique_ptr<TfrmSAPI51> engine;
    // An engine whose synthesiser is still starting; it becomes the engine
    // when it answers.
    std::unique_ptr<TfrmSAPI51> starting;
    bool startingQuiet = false;
    bool ready = false;
    // A synthesiser may call back while it is being made, and a creation
    // may be asked for while one starts: it is made again once that one is
    // done, never beside it.
    bool creating = false;
    bool createAgain = false;
    // Speech was asked for (and not switched off since): failures are
    // tried again, and what cannot be said now is kept.
    bool wanted = false;
    // Attempts since the last engine that spoke a text to its end.
    int failures = 0;
    std::unique_ptr<SpeechAlarm> retry;
    std::unique_ptr<SpeechAlarm> stall;
    SpeechBacklog backlog;
    int volume = 100;
    std::shared_ptr<bool> questionGate = std::make_shared<bool>(false);
    // Attempts after a failure do not ask the start-up question again: the
    // first failure asked it, and a box every five minutes on an unattended
    // display helps nobody. A gate that stays shut keeps them quiet.
    std::shared_ptr<bool> quietGate = std::make_shared<bool>(true);
};

SpeechService::SpeechService(SettingsStore& settings, UserMessages& messages, SpeechBackendFactory factory,
                             QObject* parent)
    : SpeechService(settings, messages, std::move(factory), Timing{}, parent)
{
}

SpeechService::SpeechService(SettingsStore& settings, UserMessages& messages, SpeechBackendFactory factory,
                             Timing timing, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(settings, messages, std::move(factory), std::move(timing)))
{
    connect(d->retry.get(), &SpeechAlarm::rang, this, &SpeechService::Retry);
    connect(d->stall.get(), &SpeechAlarm::rang, this, [this] {
        EngineLost(QStringLiteral("the synthesiser did not finish a text within %1 ms").arg(d->stall->interval()));
    });
}

SpeechService::~SpeechService()
{
    // The engines go first: their signals reach into the backlog.
    for (std::unique_ptr<TfrmSAPI51>* e : {&d->starting, &d->engine}) {
        if (*e)
            (*e)->disconnect(this);
        e->reset();
    }
}

QString SpeechService::voiceName() const
{
    return d->voiceName;
}

void SpeechService::setVoiceName(const QString& name)
{
    d->voiceName = name;
}

void SpeechService::Recreate()
{
    d->failures = 0;
    Create(false);
}

void SpeechService::Create(bool quiet)
{
    d->wanted = true;
    if (d->creating || d->starting) {
        // Two synthesisers starting at once would share a library's global
        // voices (flite); the newest settings win once this one is done.
        d->createAgain = true;
        return;
    }
    d->retry->stop();
    d->creating = true;
    d->createAgain = false;
    CreateEngine(quiet);
    d->creating = false;
    if (!d->starting)
        Created(quiet);
}

void SpeechService::Created(bool quiet)
{
    if (d->createAgain) {
        d->createAgain = false;
        Create(quiet);
        return;
    }
    if (ready())
        SayKept();
    else
        ScheduleRetry();
}

void SpeechService::CreateEngine(bool quiet)
{
    d->ready = false;
    d->stall->stop();
    if (d->engine) {
        // The old synthesiser is shut down before the new one starts: two
        // at once share a library's global voices (flite), and the one that
        // goes would pull them from under the other. What it had not said
        // yet is said by the new one.
        std::unique_ptr<TfrmSAPI51> old = std::move(d->engine);
        old->disconnect(this);
        if (old->backend())
            old->backend()->disconnect(this);
        d->backlog.keepHandedOver();
        old->btnStopClick();
        Q_EMIT engineChanged(nullptr);
        old.reset();
    }
    if (!d->factory)
        return;

    std::unique_ptr<TfrmSAPI51> engine;
    try {
        std::unique_ptr<SpeechBackend> backend = d->factory();
        if (!backend)
            return;
        engine = std::make_unique<TfrmSAPI51>(std::move(backend), d->settings, d->messages, d->voiceName);
    } catch (const std::exception& e) {
        qCWarning(lcSpeech) << "the speech engine could not be created:" << e.what();
        return;
    }
    engine->shareQuestionGate(quiet ? d->quietGate : d->questionGate);
    if (engine->attaching()) {
        // What is said meanwhile is kept, and said once it is ready. Queued:
        // the engine may be discarded, which it must not be while it is
        // still telling of its answer.
        d->starting = std::move(engine);
        d->startingQuiet = quiet;
        connect(d->starting.get(), &TfrmSAPI51::attachDone, this, &SpeechService::StartingDone, Qt::QueuedConnection);
        return;
    }
    Adopt(std::move(engine));
}

void SpeechService::StartingDone()
{
    if (!d->starting)
        return;
    std::unique_ptr<TfrmSAPI51> engine = std::move(d->starting);
    engine->disconnect(this);
    Adopt(std::move(engine));
    Created(d->startingQuiet);
}

void SpeechService::Adopt(std::unique_ptr<TfrmSAPI51> engine)
{
    if (!engine->attached())
        return;
    connect(engine.get(), &TfrmSAPI51::readyChanged, this, [this](bool r) {
        if (!r)
            EngineLost(QStringLiteral("the synthesiser failed"));
    });
    connect(engine.get(), &TfrmSAPI51::stopped, this, [this] {
        // Stopped on purpose (the settings dialog): those texts were not
        // heard, and their senders may say them again.
        d->stall->stop();
        d->backlog.dropHandedOver();
    });
    connect(engine->backend(), &SpeechBackend::spoken, this, &SpeechService::OnSpoken);
    connect(engine->backend(), &SpeechBackend::notSpoken, this, [this](const QString& text) {
        // Not heard: kept for the next engine, as everything after it.
        EngineLost(QStringLiteral("the synthesiser gave up \"%1\" without saying it").arg(text));
    });
    d->ready = engine->ready();
    if (d->volume != 100)
        engine->backend()->setVolume(d->volume);
    d->engine = std::move(engine);
    qCInfo(lcSpeech) << "speech engine created; ready:" << d->ready << "voices:" << d->engine->voices().size();
    Q_EMIT engineChanged(d->engine.get());
}

void SpeechService::CreateIfMissing()
{
    if (!d->engine && !d->starting)
        Recreate();
}

void SpeechService::MarkNotReady()
{
    d->ready = false;
    d->wanted = false;
    d->retry->stop();
}

TfrmSAPI51* SpeechService::engine() const
{
    return d->engine.get();
}

bool SpeechService::starting() const
{
    return d->starting != nullptr;
}

bool SpeechService::ready() const
{
    return d->ready && d->engine && d->engine->ready();
}

void SpeechService::setVolume(int percent)
{
    d->volume = std::clamp(percent, 0, 100);
    if (d->engine && d->engine->backend())
        d->engine->backend()->setVolume(d->volume);
}

int SpeechService::volume() const
{
    return d->volume;
}

bool SpeechService::retryPending() const
{
    return d->retry->isActive();
}

int SpeechService::retryInMs() const
{
    return d->retry->isActive() ? d->retry->interval() : -1;
}

int SpeechService::keptCount() const
{
    return d->backlog.keptCount();
}

void SpeechService::say(const QString& text, int flags)
{
    Q_UNUSED(flags); // every caller speaks asynchronously
    SpeechRequest request;
    request.text = text;
    say(std::move(request));
}

void SpeechService::say(SpeechRequest request)
{
    if (ready()) {
        Speak(std::move(request));
        return;
    }
    if (d->wanted || d->creating || d->starting) {
        d->backlog.keep(std::move(request));
        return;
    }
    SpeechBacklog::Finish(request, false);
}

void SpeechService::Speak(SpeechRequest request)
{
    const QString spokenForm = SayText(request.text);
    if (spokenForm.isEmpty()) {
        // Nothing in it to be heard: done, as the engine would be.
        SpeechBacklog::Finish(request, true);
        return;
    }
    const QString text = request.text;
    const bool first = !d->backlog.speaking();
    d->backlog.handOver(std::move(request), spokenForm);
    if (first)
        WatchOldest();
    // A synthesiser that fails here says so at once; the text is then kept
    // for the next engine.
    d->engine->say(text, 1);
}

void SpeechService::SayKept()
{
    std::vector<SpeechRequest> kept = d->backlog.takeKept();
    for (SpeechRequest& request : kept) {
        if (!ready()) {
            // The engine failed again on an earlier text.
            d->backlog.keep(std::move(request));
            continue;
        }
        if (!request.ownerAlive())
            continue;
        if (request.again)
            request.text = request.again();
        if (request.text.isEmpty()) {
            SpeechBacklog::Finish(request, false);
            continue;
        }
        Speak(std::move(request));
    }
}

void SpeechService::OnSpoken(const QString& spokenForm)
{
    if (!d->backlog.finished(spokenForm))
        return;
    // This synthesiser works: a later failure starts the back-off afresh.
    d->failures = 0;
    WatchOldest();
}

void SpeechService::WatchOldest()
{
    if (!d->backlog.speaking()) {
        d->stall->stop();
        return;
    }
    const qsizetype chars = std::min<qsizetype>(d->backlog.oldestSpokenForm().size(), 100000);
    d->stall->start(d->timing.stallBaseMs + d->timing.stallPerCharMs * int(chars));
}

void SpeechService::EngineLost(const QString& reason)
{
    const bool wasReady = d->ready;
    d->ready = false;
    d->stall->stop();
    d->backlog.keepHandedOver();
    if (wasReady)
        qCWarning(lcSpeech).noquote() << reason << "- speech is off until a new engine is ready;"
                                      << d->backlog.keptCount() << "texts kept";
    // The failed engine stays until the next attempt replaces it: it may be
    // inside a call that it has not returned from, and its start-up
    // question still belongs to it.
    ScheduleRetry();
}

void SpeechService::ScheduleRetry()
{
    // While creating, the creation decides when it is done.
    if (!d->wanted || d->creating || d->starting || d->retry->isActive() || d->timing.backOffMs.isEmpty())
        return;
    const QList<int>& steps = d->timing.backOffMs;
    const int ms = steps.at(std::min<qsizetype>(d->failures, steps.size() - 1));
    d->failures = std::min(d->failures + 1, int(steps.size()));
    d->retry->start(ms);
    qCInfo(lcSpeech) << "a new speech engine is tried in" << ms << "ms";
}

void SpeechService::Retry()
{
    if (!d->wanted || ready() || d->starting)
        return;
    Create(true);
}

} // namespace tesk
