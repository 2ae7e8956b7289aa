/*
 * Runs a Qt text-to-speech synthesiser on a thread of its own and drives it from the caller's
 * thread. attach() tries the configured engines in order: each attempt gets a fresh QThread and
 * SpeechWorker, and a deadline timer bounds it. A failed or silent attempt's thread is retired
 * into a SpeechThreads list, and the next attempt waits until those threads have ended. Once
 * attached, every call is posted queued to the worker, which speaks one text at a time from its
 * queue. A stall timer guards each text, and after its first failure the worker stays silent.
 * Builds without TESK_HAVE_TEXTTOSPEECH get a backend that never attaches.
 */
#include "speech/QtSpeechBackend.h"

#include "common/LogCategories.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaType>
#include <QPointer>
#include <QThread>
#include <QTimer>

#ifdef TESK_HAVE_TEXTTOSPEECH
#include <QTextToSpeech>
#include <QVoice>
#endif

#include <algorithm>
#include <utility>

// Together with the qRegisterMetaType calls in the constructor, lets SpeechVoice lists travel as
// arguments of queued signals from the speech thread.
Q_DECLARE_METATYPE(tesk::SpeechVoice)

namespace tesk {

// The threads of one factory's synthesisers that were let go. One that
// does not end is stuck inside its synthesiser and is left to the end of
// the process: waiting for it would freeze the display.
class SpeechThreads {
public:
    // A thread that has already ended is deleted at once through the event loop; a running one
    // deletes itself on finishing and is tracked until then.
    void retire(QThread* thread)
    {
        if (thread->isFinished()) {
            thread->deleteLater();
            return;
        }
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        m_retired.append(thread);
    }

    // Prunes threads already deleted (their QPointer is null) or finished, so the count returned
    // is what TryNext weighs against maxLeftBehind.
    QList<QThread*> alive()
    {
        m_retired.removeIf([](const QPointer<QThread>& t) { return !t || t->isFinished(); });
        QList<QThread*> out;
        for (const QPointer<QThread>& t : std::as_const(m_retired))
            out.append(t.data());
        return out;
    }

private:
    QList<QPointer<QThread>> m_retired;
};

// Maps the program's rate range onto Qt's -1.0..1.0, e.g. 7 gives 0.7, 15 is clamped to 1.0 and
// -20 to -1.0.
double QtSpeechBackend::QtRate(int rate)
{
    return std::clamp(rate, -10, 10) / 10.0;
}

#ifdef TESK_HAVE_TEXTTOSPEECH

namespace {

// How long a text may take beyond what the slowest rate needs for it
// before the synthesiser counts as stuck.
constexpr int StallBaseMs = 20000;
// E.g. a 40-character text may take 20000 + 250 * 40 = 30000 ms; Next caps the length at 100000
// characters, which keeps the product within int.
constexpr int StallPerCharMs = 250;

// Names unique enough to be stored as the voice setting: the voice's own
// name where no other voice has it, otherwise with its locale, and a number
// where even that repeats. The same installation gives the same names.
QStringList Describe(const QList<QVoice>& voices)
{
    // The first pass counts each plain name; the second decorates names that repeat, e.g. two
    // "Anna" voices become "Anna (sv_SE)" and "Anna (en_US)".
    QHash<QString, int> byName;
    for (const QVoice& v : voices)
        ++byName[v.name()];
    QStringList out;
    QHash<QString, int> seen;
    for (const QVoice& v : voices) {
        QString d = v.name();
        if (byName.value(d) > 1)
            d += QStringLiteral(" (") + v.locale().name() + QLatin1Char(')');
        // Counts the decorated name, so the first keeps it bare and a second identical one gets "
        // 2", e.g. "Anna (sv_SE) 2".
        const int n = ++seen[d];
        if (n > 1)
            d += QLatin1Char(' ') + QString::number(n);
        out << d;
    }
    return out;
}

} // namespace

// Owns the QTextToSpeech on the speech thread; every call arrives queued.
class SpeechWorker : public QObject {
    Q_OBJECT
public:
    explicit SpeechWorker(QStringList engines)
        : m_engines(std::move(engines))
    {
    }

    // Tries each engine in the list (the backend passes exactly one) until one starts; the worker
    // is the parent of each QTextToSpeech, so the synthesiser lives on the speech thread. Success
    // emits initialised with the voices and returns; otherwise the last engine's error is
    // reported.
    void init()
    {
        QString lastError = QStringLiteral("no text-to-speech engine is installed");
        for (const QString& engine : m_engines) {
            auto* tts = new QTextToSpeech(engine, this);
            // A synthesiser in Error state, or one that reports a different engine than the one
            // asked for, counts as not usable and is deleted.
            if (tts->state() == QTextToSpeech::Error || tts->engine() != engine) {
                lastError = engine + QStringLiteral(": ")
                    + (tts->errorString().isEmpty() ? QStringLiteral("cannot start") : tts->errorString());
                delete tts;
                continue;
            }
            // The voices come per locale; list them all, then go back to
            // what the engine started with.
            const QLocale startLocale = tts->locale();
            const QVoice startVoice = tts->voice();
            QList<QVoice> all;
            const QList<QLocale> locales = tts->availableLocales();
            if (locales.isEmpty()) {
                all = tts->availableVoices();
            } else {
                for (const QLocale& l : locales) {
                    tts->setLocale(l);
                    all += tts->availableVoices();
                }
                tts->setLocale(startLocale);
                tts->setVoice(startVoice);
            }
            // Describe returns one name per voice in the same order, so names.at(i) belongs to
            // all.at(i).
            const QStringList names = Describe(all);
            QList<SpeechVoice> list;
            QString current;
            for (int i = 0; i < all.size(); ++i) {
                list.append({names.at(i), all.at(i).locale()});
                m_voices.insert(names.at(i), all.at(i));
                // The current voice is the first one whose name and locale equal the starting
                // voice; it stays empty when none matches.
                if (current.isEmpty() && all.at(i).name() == startVoice.name()
                    && all.at(i).locale() == startVoice.locale())
                    current = names.at(i);
            }
            m_tts = tts;
            // The volume the synthesiser starts with is the program's full
            // volume (speech-dispatcher's normal level is half of Qt's
            // scale): a share below it is applied, nothing else is touched,
            // so an installation without night mode sounds as it always did.
            m_startVolume = m_tts->volume();
            // Applies a share that setVolume stored before the synthesiser existed.
            if (m_share < 1.0)
                m_tts->setVolume(m_startVolume * m_share);
            connect(tts, &QTextToSpeech::stateChanged, this, &SpeechWorker::onState);
            connect(tts, &QTextToSpeech::errorOccurred, this,
                    [this](QTextToSpeech::ErrorReason, const QString& text) { Failed(text); });
            // The stall timer exists only once a synthesiser has started; Next needs m_tts, so it
            // never starts a text without a timer, and the other users check it for null.
            m_stall = new QTimer(this);
            m_stall->setSingleShot(true);
            connect(m_stall, &QTimer::timeout, this, &SpeechWorker::onStall);
            Q_EMIT initialised(true, engine, list, current, QString());
            return;
        }
        Q_EMIT initialised(false, QString(), {}, QString(), lastError);
    }

    void setVoice(const QString& description)
    {
        // Descriptions not produced by init are ignored; the locale is set before the voice, since
        // the voices were listed per locale.
        if (!m_tts || !m_voices.contains(description))
            return;
        const QVoice v = m_voices.value(description);
        if (m_tts->locale() != v.locale())
            m_tts->setLocale(v.locale());
        m_tts->setVoice(v);
    }

    void setRate(double rate)
    {
        if (m_tts)
            m_tts->setRate(rate);
    }

    // share: 1.0 the synthesiser's own starting volume, less is quieter.
    void setVolume(double share)
    {
        // Stored even without a synthesiser so init can apply it; e.g. a starting volume of 0.5
        // with share 0.4 sets 0.2.
        m_share = share;
        if (m_tts)
            m_tts->setVolume(m_startVolume * share);
    }

    void speak(const QString& text)
    {
        // Next starts the text only when nothing is being spoken; otherwise it waits for the Ready
        // that ends the current text.
        m_queue.append(text);
        Next();
    }

    void skip()
    {
        m_queue.clear();
        if (m_stall)
            m_stall->stop();
        const bool wasBusy = m_busy;
        // Cleared before stop(), so a Ready that stopping may bring is ignored by onState instead
        // of being taken as the end of the text or a text never begun.
        m_busy = false;
        m_current.clear();
        if (m_tts && wasBusy)
            m_tts->stop();
    }

    // Runs on the speech thread; with m_tts null, every later call to Next, setVoice or setRate
    // does nothing.
    void shutDown()
    {
        skip();
        delete m_tts;
        m_tts = nullptr;
    }

Q_SIGNALS:
    void initialised(bool ok, const QString& engine, const QList<tesk::SpeechVoice>& voices, const QString& current,
                     const QString& error);
    void failed(const QString& reason);
    // The text being spoken has been said.
    void finished(const QString& text);
    // The text being spoken was never begun; nothing more is spoken.
    void notBegun(const QString& text);
    void begun(const QString& text);

private:
    void Next()
    {
        // Once m_failed is set, this worker never starts another text.
        if (!m_tts || m_busy || m_queue.isEmpty() || m_failed)
            return;
        const QString text = m_queue.takeFirst();
        m_busy = true;
        // Reset per text, so a Ready with no Speaking before it counts as a text that was never
        // begun.
        m_began = false;
        m_current = text;
        m_stall->start(StallBaseMs + StallPerCharMs * int(std::min<qsizetype>(text.size(), 100000)));
        m_tts->say(text);
    }

    void onState(QTextToSpeech::State state)
    {
        // Speaking is reported once per text through the exchange; Ready while busy either ends
        // the text and starts the next one, or gives up when Speaking never came. States while not
        // busy, such as after skip, are ignored.
        if (state == QTextToSpeech::Error) {
            Failed(m_tts->errorString());
            return;
        }
        if (state == QTextToSpeech::Speaking && m_busy) {
            if (!std::exchange(m_began, true))
                Q_EMIT begun(m_current);
            return;
        }
        if (state == QTextToSpeech::Ready && m_busy) {
            if (!m_began) {
                GiveUp();
                return;
            }
            m_busy = false;
            m_stall->stop();
            Q_EMIT finished(std::exchange(m_current, QString()));
            Next();
        }
    }

    void onStall()
    {
        if (!m_busy)
            return;
        // Still speaking past the allowed time is a failure; never having begun is treated as a
        // dropped text.
        if (m_tts && m_tts->state() == QTextToSpeech::Speaking) {
            Failed(QStringLiteral("the synthesiser did not finish speaking"));
            return;
        }
        GiveUp();
    }

    // The synthesiser never said it began the text: it was not heard, and
    // one that drops texts is not trusted with the next.
    void GiveUp()
    {
        // Clears the queue and the text in progress either way.
        const QString text = std::exchange(m_current, QString());
        m_queue.clear();
        m_busy = false;
        if (m_stall)
            m_stall->stop();
        // Only the first of failed or notBegun is ever emitted; later calls merely clear state.
        if (m_failed)
            return;
        m_failed = true;
        Q_EMIT notBegun(text);
    }

    // Same cleanup as GiveUp, but reports a reason; an empty reason gets a generic text.
    void Failed(const QString& reason)
    {
        m_queue.clear();
        m_busy = false;
        m_current.clear();
        if (m_stall)
            m_stall->stop();
        if (m_failed)
            return;
        m_failed = true;
        Q_EMIT failed(reason.isEmpty() ? QStringLiteral("the synthesiser reported an error") : reason);
    }

    QStringList m_engines;
    QTextToSpeech* m_tts = nullptr;
    double m_share = 1.0;
    double m_startVolume = 1.0;
    QHash<QString, QVoice> m_voices;
    QStringList m_queue;
    QString m_current;
    QTimer* m_stall = nullptr;
    // True from say() until Ready, skip or a failure; m_began records that Speaking was seen for
    // m_current.
    bool m_busy = false;
    bool m_began = false;
    bool m_failed = false;
};

// Held by the backend on the caller's thread; thread and worker belong to the running attempt and
// are cleared when it is retired.
struct QtSpeechBackend::Private {
    Options options;
    QThread* thread = nullptr;
    SpeechWorker* worker = nullptr;
    bool attached = false;
    bool attaching = false;
    // Set only while attach() runs TryNext itself, so an answer reached synchronously is returned
    // rather than signalled.
    bool answerNow = false;
    qsizetype next = 0; // the engine tried next
    QString trying;     // the engine starting now, empty while waiting for old threads
    QElapsedTimer clock;
    QTimer* deadline = nullptr;
    // Receives the ends of old threads while an attempt waits for them.
    std::unique_ptr<QObject> waiting;
    QString engine;
    QString current;
    QString error;
    QList<SpeechVoice> voices;

    // Drops the call while there is no worker, i.e. before attach or after retire; otherwise it
    // runs queued on the speech thread.
    template <typename F>
    void post(F&& f)
    {
        if (worker)
            QMetaObject::invokeMethod(worker, std::forward<F>(f), Qt::QueuedConnection);
    }

    // Lets the thread end on its own, never waiting for it: a synthesiser
    // stuck in a call keeps it alive, and it is then left behind.
    void retire(QObject* backend)
    {
        if (!thread)
            return;
        QThread* t = std::exchange(thread, nullptr);
        // Disconnecting first keeps late signals of an abandoned synthesiser, such as an
        // initialised after a timeout, from reaching the backend.
        if (SpeechWorker* w = std::exchange(worker, nullptr)) {
            QObject::disconnect(w, nullptr, backend, nullptr);
            // The synthesiser closes on its own thread, then the thread ends.
            QMetaObject::invokeMethod(
                w,
                [w, t] {
                    w->shutDown();
                    t->quit();
                },
                Qt::QueuedConnection);
        } else {
            t->quit();
        }
        // The shared list keeps the thread until it ends; the thread's finished signal deletes the
        // worker (connected in StartEngine).
        options.threads->retire(t);
    }
};

QtSpeechBackend::QtSpeechBackend()
    : QtSpeechBackend(Options{})
{
}

QtSpeechBackend::QtSpeechBackend(Options options, QObject* parent)
    : SpeechBackend(parent)
    , d(std::make_unique<Private>())
{
    // Registered here so the queued initialised signal can carry a QList<SpeechVoice>.
    qRegisterMetaType<tesk::SpeechVoice>();
    qRegisterMetaType<QList<tesk::SpeechVoice>>();
    d->options = std::move(options);
    if (d->options.engines.isEmpty())
        d->options.engines = preferredEngines();
    // A backend without shared threads gets its own list; a factory passes one list to all its
    // backends.
    if (!d->options.threads)
        d->options.threads = std::make_shared<SpeechThreads>();
    d->deadline = new QTimer(this);
    d->deadline->setSingleShot(true);
    connect(d->deadline, &QTimer::timeout, this, &QtSpeechBackend::AttachTimedOut);
}

QtSpeechBackend::~QtSpeechBackend()
{
    // Dropped first, so no end of an old thread can reach TryNext on a backend being destroyed.
    d->waiting.reset();
    d->retire(this);
}

bool QtSpeechBackend::attach()
{
    // Returns true once attached and false while an attempt is under way.
    if (d->attached)
        return true;
    if (d->attaching)
        return false; // the answer is on its way
    d->attaching = true;
    d->next = 0;
    d->error = QStringLiteral("no text-to-speech engine is installed");
    // A failure found at once is the answer of attach() itself.
    d->answerNow = true;
    TryNext();
    d->answerNow = false;
    return d->attached;
}

bool QtSpeechBackend::attaching() const
{
    return d->attaching;
}

void QtSpeechBackend::TryNext()
{
    // Each call abandons any earlier wait and marks no engine as starting.
    d->waiting.reset();
    d->trying.clear();
    if (d->next >= d->options.engines.size()) {
        Attached(false);
        return;
    }
    const QList<QThread*> alive = d->options.threads->alive();
    // E.g. with maxLeftBehind 2 and two threads still stuck, the attempt fails instead of starting
    // a third.
    if (alive.size() >= d->options.maxLeftBehind) {
        d->error = QStringLiteral("%1 synthesiser threads of earlier attempts have not ended").arg(alive.size());
        Attached(false);
        return;
    }
    if (!alive.isEmpty()) {
        // The synthesiser before closes first: two at once share a
        // library's global voices (flite), and the one that goes would pull
        // them from under the other.
        d->waiting = std::make_unique<QObject>();
        QObject* waiting = d->waiting.get();
        // The end of any one thread reruns TryNext, which counts the threads left alive again.
        for (QThread* t : alive) {
            connect(
                t, &QThread::finished, waiting,
                [this, waiting] {
                    // A finish queued for an earlier wait does nothing once that wait has been
                    // replaced or dropped.
                    if (d->waiting.get() != waiting)
                        return;
                    d->waiting.release()->deleteLater(); // it is delivering this call
                    TryNext();
                },
                Qt::QueuedConnection);
        }
        // Started only when not already running, so repeated waits do not push the deadline back.
        if (!d->deadline->isActive())
            d->deadline->start(d->options.attachTimeoutMs);
        return;
    }
    // The index advances here, so a retry after this engine fails goes to the following one.
    StartEngine(d->options.engines.at(d->next++));
}

// Each attempt gets a new thread and worker for a single engine; the worker's signals are relayed
// as the backend's own.
void QtSpeechBackend::StartEngine(const QString& engine)
{
    d->trying = engine;
    d->clock.start();
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("speech"));
    d->worker = new SpeechWorker(QStringList{engine});
    d->worker->moveToThread(d->thread);
    connect(d->thread, &QThread::finished, d->worker, &QObject::deleteLater);
    connect(d->worker, &SpeechWorker::failed, this, [this](const QString& reason) { Q_EMIT failed(reason); });
    connect(d->worker, &SpeechWorker::finished, this, [this](const QString& text) { Q_EMIT spoken(text); });
    connect(d->worker, &SpeechWorker::notBegun, this, [this](const QString& text) { Q_EMIT notSpoken(text); });
    connect(d->worker, &SpeechWorker::begun, this, [this](const QString& text) { Q_EMIT begun(text); });
    connect(d->worker, &SpeechWorker::initialised, this,
            [this](bool ok, const QString& name, const QList<SpeechVoice>& voices, const QString& current,
                   const QString& error) {
                // Ignores an answer arriving after the attempt has already ended.
                if (!d->attaching)
                    return;
                d->deadline->stop();
                if (!ok) {
                    d->error = error;
                    qCInfo(lcSpeech) << "synthesiser" << d->trying << "not usable:" << d->error;
                    // A failed engine's thread is retired, then TryNext either waits for it to end
                    // or starts the next engine.
                    d->retire(this);
                    TryNext();
                    return;
                }
                qCInfo(lcSpeech) << "synthesiser" << name << "started in" << d->clock.elapsed() << "ms";
                d->engine = name;
                d->voices = voices;
                d->current = current;
                Attached(true);
            });
    // Started before the thread, so the whole startup counts toward the deadline.
    d->deadline->start(d->options.attachTimeoutMs);
    d->thread->start();
    QMetaObject::invokeMethod(d->worker, &SpeechWorker::init, Qt::QueuedConnection);
}

// No-op once the attempt is over.
void QtSpeechBackend::AttachTimedOut()
{
    if (!d->attaching)
        return;
    // An empty trying means the deadline expired while waiting for old threads; the attach fails
    // without trying more engines.
    if (d->trying.isEmpty()) {
        d->error = QStringLiteral("an earlier synthesiser did not end within %1 ms").arg(d->options.attachTimeoutMs);
        d->waiting.reset();
        Attached(false);
        return;
    }
    d->error = d->trying + QStringLiteral(": did not answer within %1 ms").arg(d->options.attachTimeoutMs);
    qCInfo(lcSpeech) << "synthesiser" << d->trying << "not usable:" << d->error;
    // Its thread may still be blocked inside the synthesiser: left behind.
    d->retire(this);
    TryNext();
}

// Ends the attempt either way; attachFinished is emitted only when attach() itself is not
// returning the answer.
void QtSpeechBackend::Attached(bool ok)
{
    d->attaching = false;
    d->attached = ok;
    d->trying.clear();
    d->deadline->stop();
    if (ok)
        qCInfo(lcSpeech) << "synthesiser" << d->engine << "with" << d->voices.size() << "voices; speaking with"
                         << d->current;
    else
        qCWarning(lcSpeech) << "no synthesiser:" << d->error;
    if (!d->answerNow)
        Q_EMIT attachFinished(ok);
}

QList<SpeechVoice> QtSpeechBackend::voices()
{
    // Voices exist only after a successful attach.
    if (!d->attached)
        throw SpeechError("the synthesiser is not attached");
    return d->voices;
}

bool QtSpeechBackend::setVoice(const QString& description)
{
    if (!d->attached)
        return false;
    // Accepts only descriptions from the attached voice list; the current voice is updated on this
    // thread at once, and the worker follows queued.
    const bool known = std::any_of(d->voices.cbegin(), d->voices.cend(),
                                   [&](const SpeechVoice& v) { return v.description == description; });
    if (!known)
        return false;
    d->current = description;
    d->post([w = d->worker, description] { w->setVoice(description); });
    return true;
}

void QtSpeechBackend::setRate(int rate)
{
    // E.g. 5 becomes 0.5.
    const double r = QtRate(rate);
    d->post([w = d->worker, r] { w->setRate(r); });
}

void QtSpeechBackend::setVolume(int percent)
{
    // E.g. 40 gives a share of 0.4 of the synthesiser's starting volume, and 150 is clamped to
    // 1.0.
    const double v = std::clamp(percent, 0, 100) / 100.0;
    d->post([w = d->worker, v] { w->setVolume(v); });
}

void QtSpeechBackend::speak(const QString& text)
{
    // The text is captured by value for the speech thread; it is dropped when there is no worker.
    d->post([w = d->worker, text] { w->speak(text); });
}

void QtSpeechBackend::skip()
{
    d->post([w = d->worker] { w->skip(); });
}

QString QtSpeechBackend::engineName() const
{
    return d->engine;
}

QString QtSpeechBackend::currentVoice() const
{
    return d->current;
}

QString QtSpeechBackend::attachError() const
{
    return d->error;
}

QStringList QtSpeechBackend::availableEngines()
{
    return QTextToSpeech::availableEngines();
}

#else // no Qt TextToSpeech in this build

// Without Qt TextToSpeech every call below does nothing, attach() answers false at once and
// voices() throws.
struct QtSpeechBackend::Private {
    Options options;
};

QtSpeechBackend::QtSpeechBackend()
    : QtSpeechBackend(Options{})
{
}

QtSpeechBackend::QtSpeechBackend(Options options, QObject* parent)
    : SpeechBackend(parent)
    , d(std::make_unique<Private>())
{
    d->options = std::move(options);
}

QtSpeechBackend::~QtSpeechBackend() = default;

bool QtSpeechBackend::attach()
{
    return false;
}

bool QtSpeechBackend::attaching() const
{
    return false;
}

QList<SpeechVoice> QtSpeechBackend::voices()
{
    throw SpeechError("this build has no text to speech");
}

bool QtSpeechBackend::setVoice(const QString&)
{
    return false;
}

void QtSpeechBackend::setRate(int) {}
void QtSpeechBackend::speak(const QString&) {}
void QtSpeechBackend::skip() {}

QString QtSpeechBackend::engineName() const
{
    return {};
}

QString QtSpeechBackend::currentVoice() const
{
    return {};
}

QString QtSpeechBackend::attachError() const
{
    return QStringLiteral("this build has no text to speech");
}

QStringList QtSpeechBackend::availableEngines()
{
    return {};
}

#endif

QStringList QtSpeechBackend::preferredEngines()
{
    // E.g. TESK_SPEECH_ENGINE=" flite , speechd" gives ["flite", "speechd"], used as given without
    // checking what is installed.
    const QString named = qEnvironmentVariable("TESK_SPEECH_ENGINE").trimmed();
    if (!named.isEmpty()) {
        QStringList out;
        for (const QString& e : named.split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << e.trimmed();
        return out;
    }
    QStringList engines = availableEngines();
    const qsizetype speechd = engines.indexOf(QStringLiteral("speechd"));
    // Otherwise speechd, when installed and not already first, is moved to the front and the rest
    // keep their order.
    if (speechd > 0)
        engines.move(speechd, 0);
    return engines;
}

SpeechBackendFactory QtSpeechBackendFactory(QtSpeechBackend::Options options)
{
    // One SpeechThreads list is shared by every backend this factory makes, so a new backend waits
    // for threads an earlier one left behind and counts them against maxLeftBehind.
    if (!options.threads)
        options.threads = std::make_shared<SpeechThreads>();
    return [options]() -> std::unique_ptr<SpeechBackend> { return std::make_unique<QtSpeechBackend>(options); };
}

} // namespace tesk

#ifdef TESK_HAVE_TEXTTOSPEECH
#include "QtSpeechBackend.moc"
#endif
