#include "speech/SpeechEngine.h"

#include "FakeSpeechBackend.h"
#include "ManualSpeechAlarm.h"
#include "RecordingMessages.h"
#include "TempSettings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace tesk;
using tesk::test::FakeSpeechBackend;
using tesk::test::ManualSpeechAlarm;
using tesk::test::RecordingMessages;
using tesk::test::TempSettings;

namespace {

using Script = FakeSpeechBackend::Script;

const QLocale Swedish(QLocale::Swedish, QLocale::Sweden);
const QLocale FinlandSwedish(QLocale::Swedish, QLocale::Finland);
const QLocale English(QLocale::English, QLocale::UnitedStates);

const QString Question = QStringLiteral(
    "Det gick inte att initiera Text-To-Speech funktionen!\r"
    "Kontrollera att Microsoft Text-To-Speech Engine SAPI 5.1 \u00E4r installerad korrekt!\r\r"
    "Text-To-Speech funktionen \u00E4r bortkopplad!\r\r"
    "Vill du se detta meddelande igen?");

std::shared_ptr<Script> ThreeVoices()
{
    auto s = std::make_shared<Script>();
    s->voices = {{QStringLiteral("Zira"), English}, {QStringLiteral("alva"), Swedish}, {QStringLiteral("Bengt"), Swedish}};
    return s;
}

struct Fixture {
    explicit Fixture(std::shared_ptr<Script> s = ThreeVoices())
        : script(std::move(s))
    {
    }

    std::unique_ptr<TfrmSAPI51> make(const QString& voiceName)
    {
        return std::make_unique<TfrmSAPI51>(std::make_unique<FakeSpeechBackend>(script), temp.settings(), messages,
                                            voiceName);
    }

    QString showError() { return temp.settings().GetIniText(QStringLiteral("Text2Speech"), QStringLiteral("ShowErrorMsg2")); }

    std::shared_ptr<Script> script;
    TempSettings temp;
    RecordingMessages messages;
};

// The service with alarms the test rings by hand, and what became of every
// text it was given.
struct Service {
    explicit Service(std::shared_ptr<Script> s = ThreeVoices(), int keepAtMost = 8)
        : script(std::move(s))
    {
        SpeechService::Timing timing;
        timing.alarms = ManualSpeechAlarm::factory(alarms);
        timing.keepAtMost = keepAtMost;
        speech = std::make_unique<SpeechService>(temp.settings(), messages, FakeSpeechBackend::factory(script),
                                                 timing);
    }

    ManualSpeechAlarm& retry() { return *alarms->at(0); }
    ManualSpeechAlarm& stall() { return *alarms->at(1); }

    // Says a text and notes its end under its own text: "spoken" or "given up".
    void say(const QString& text, std::function<QString()> again = {})
    {
        SpeechRequest request;
        request.text = text;
        request.again = std::move(again);
        request.done = [this, text](bool spoken) {
            outcomes << text + (spoken ? QStringLiteral(": spoken") : QStringLiteral(": given up"));
        };
        speech->say(std::move(request));
    }

    std::shared_ptr<Script> script;
    TempSettings temp;
    RecordingMessages messages;
    std::shared_ptr<ManualSpeechAlarm::Made> alarms = std::make_shared<ManualSpeechAlarm::Made>();
    std::unique_ptr<SpeechService> speech;
    QStringList outcomes;
};

// Lets the deferred start-up question run.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestSpeechEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void voicesSortedAndChosenByDescription()
    {
        Fixture f;
        auto engine = f.make(QStringLiteral("Bengt"));
        QVERIFY(engine->attached());
        QVERIFY(engine->ready());
        QCOMPARE(engine->voices(), QStringList({"alva", "Bengt", "Zira"}));
        QCOMPARE(engine->selectedVoiceIndex(), 1);
        QCOMPARE(f.script->currentVoice, QStringLiteral("Bengt"));
        settle();
        QVERIFY(f.messages.questions.isEmpty());
    }

    // Which voice speaks: a stored name wins when it matches; a stored name
    // that matches nothing leaves the synthesiser's default; only when no
    // name is stored is a Swedish voice preferred.
    void voiceChoice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<SpeechVoice>>("voices");
        QTest::addColumn<QString>("selected"); // empty: none
        QList<SpeechVoice> mixed = {{"Amy", English}, {"Finlandssvenska", FinlandSwedish}, {"Svea", Swedish},
                                    {"Astrid", Swedish}};
        QTest::newRow("stored name matches") << "Amy" << mixed << "Amy";
        QTest::newRow("stored name matches nothing: default stays") << "Nobody" << mixed << "";
        QTest::newRow("stored name in other case matches nothing") << "amy" << mixed << "";
        QTest::newRow("nothing stored: Swedish from Sweden, first in order") << "ERROR" << mixed << "Astrid";
        QTest::newRow("empty stored: Swedish too") << "" << mixed << "Astrid";
        QTest::newRow("nothing stored: other Swedish when no Sweden")
            << "ERROR" << QList<SpeechVoice>{{"Amy", English}, {"Finlandssvenska", FinlandSwedish}}
            << "Finlandssvenska";
        QTest::newRow("nothing stored, no Swedish: default stays")
            << "ERROR" << QList<SpeechVoice>{{"Amy", English}} << "";
        QTest::newRow("no voices at all") << "ERROR" << QList<SpeechVoice>{} << "";
    }

    void voiceChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QList<SpeechVoice>, voices);
        QFETCH(QString, selected);
        auto script = std::make_shared<Script>();
        script->voices = voices;
        Fixture f(script);
        auto engine = f.make(stored);
        QVERIFY(engine->ready());
        if (selected.isEmpty()) {
            QCOMPARE(engine->selectedVoiceIndex(), -1);
            QVERIFY(script->voiceChanges.isEmpty());
        } else {
            QCOMPARE(engine->voices().value(engine->selectedVoiceIndex()), selected);
            QCOMPARE(script->voiceChanges, QStringList{selected});
        }
    }

    // speech-dispatcher with espeak-ng offers every variant of every
    // language: some 13,000 voices.
    void thousandsOfVoices()
    {
        auto script = std::make_shared<Script>();
        const QList<QLocale> locales = {English, QLocale(QLocale::German, QLocale::Germany), Swedish,
                                        QLocale(QLocale::French, QLocale::France)};
        for (int v = 0; v < 3300; ++v)
            for (const QLocale& l : locales)
                script->voices.append({QLocale::languageToString(l.language()) + QStringLiteral("+V%1").arg(v), l});
        Fixture f(script);
        QElapsedTimer timer;
        timer.start();
        auto engine = f.make(QStringLiteral("ERROR"));
        qInfo("%lld voices set up in %lld ms", qlonglong(script->voices.size()), qlonglong(timer.elapsed()));
        QVERIFY(engine->ready());
        QCOMPARE(engine->voices().size(), 13200);
        QCOMPARE(engine->voices().value(engine->selectedVoiceIndex()), QStringLiteral("Swedish+V0"));
    }

    void cbVoicesChangeAppliesTheSelectedEntry()
    {
        Fixture f;
        auto engine = f.make(QStringLiteral("Nobody"));
        engine->setSelectedVoiceIndex(2);
        engine->cbVoicesChange();
        QCOMPARE(f.script->currentVoice, QStringLiteral("Zira"));
        // An entry no longer installed leaves the voice as it is.
        f.script->voices.removeLast(); // "Bengt"
        engine->setSelectedVoiceIndex(1);
        engine->cbVoicesChange();
        QCOMPARE(f.script->currentVoice, QStringLiteral("Zira"));
        // No entry: nothing changes.
        engine->setSelectedVoiceIndex(-1);
        engine->cbVoicesChange();
        engine->setSelectedVoiceIndex(17);
        QCOMPARE(engine->selectedVoiceIndex(), -1);
        QCOMPARE(f.script->voiceChanges, QStringList{"Zira"});
    }

    void storedRate_data()
    {
        QTest::addColumn<QString>("stored"); // "<none>": missing
        QTest::addColumn<int>("rate");
        QTest::addColumn<QList<int>>("given");
        QTest::newRow("missing") << "<none>" << 0 << QList<int>{0};
        QTest::newRow("3") << "3" << 3 << QList<int>{3, 3};
        QTest::newRow("-4") << "-4" << -4 << QList<int>{-4, -4};
        QTest::newRow("15 is 10") << "15" << 10 << QList<int>{10, 10};
        QTest::newRow("-15 is -10") << "-15" << -10 << QList<int>{-10, -10};
        QTest::newRow("abc is 0") << "abc" << 0 << QList<int>{0};
    }

    void storedRate()
    {
        QFETCH(QString, stored);
        QFETCH(int, rate);
        QFETCH(QList<int>, given);
        Fixture f;
        if (stored != "<none>")
            f.temp.setUser(QStringLiteral("Text2Speech"), QStringLiteral("SpeedSAPI5.1"), stored);
        auto engine = f.make(QStringLiteral("Bengt"));
        QCOMPARE(engine->rate(), rate);
        QCOMPARE(engine->lblRate(), QString::number(rate));
        // The rate-change handler gives it once when the position moves,
        // then the start-up gives the position itself.
        QCOMPARE(f.script->rates, given);
        QVERIFY(engine->ready());
    }

    void failingRateIsIgnoredAtStart()
    {
        auto script = ThreeVoices();
        script->setRateThrows = true;
        Fixture f(script);
        auto engine = f.make(QStringLiteral("Bengt"));
        QVERIFY(engine->ready());
        settle();
        QVERIFY(f.messages.questions.isEmpty());
    }

    void rateChangeStopsSetsAndShows()
    {
        Fixture f;
        auto engine = f.make(QStringLiteral("Bengt"));
        f.script->calls.clear();
        engine->setRate(-7);
        QCOMPARE(f.script->calls, QStringList({"skip", "rate:-7"}));
        QCOMPARE(engine->lblRate(), QStringLiteral("-7"));
        f.script->calls.clear();
        engine->setRate(-7); // no move, no handler
        engine->setRate(-30); // clamped to -10
        QCOMPARE(f.script->calls, QStringList({"skip", "rate:-10"}));
        QCOMPARE(engine->rate(), -10);
    }

    void sayRewritesAndSkipsEmptyTexts()
    {
        Fixture f;
        auto engine = f.make(QStringLiteral("Bengt"));
        engine->say(QStringLiteral("Rum 3 kallar på 461231-1234, \r"), 1);
        engine->say(QStringLiteral("!\"#\u00A4%&&%\u00A4#\"!"), 1);
        engine->say(QString(), 1);
        QCOMPARE(f.script->spoken, QStringList{"Rum 3 kallar på 46 12 31, 12 34, \r"});
        engine->btnStopClick();
        QCOMPARE(f.script->skips, 1);
    }

    // No synthesiser at all: no engine to speak with, and not a word to the user.
    void attachFailureIsSilent()
    {
        auto script = ThreeVoices();
        script->attachFails = true;
        Fixture f(script);
        auto engine = f.make(QStringLiteral("Bengt"));
        QVERIFY(!engine->attached());
        QVERIFY(!engine->ready());
        QCOMPARE(script->voicesCalls, 0);
        engine->say(QStringLiteral("Rum 3"));
        engine->setRate(5);
        engine->cbVoicesChange();
        settle();
        QVERIFY(script->spoken.isEmpty());
        QVERIFY(f.messages.questions.isEmpty());
    }

    // The start-up question: asked once per failing engine unless switched
    // off; "Nej" switches it off for good.
    void initFailureAsks_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("showError"); // stored before; "<none>": missing
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("voices fail, Nej") << "voices" << "<none>" << false << true << "0";
        QTest::newRow("voices fail, Ja") << "voices" << "<none>" << true << true << "ERROR";
        QTest::newRow("voice fails, Nej") << "voice" << "<none>" << false << true << "0";
        QTest::newRow("switched off") << "voices" << "0" << true << false << "0";
        QTest::newRow("set to 1 still asks") << "voices" << "1" << false << true << "0";
    }

    void initFailureAsks()
    {
        QFETCH(QString, failure);
        QFETCH(QString, showError);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(QString, storedAfter);
        auto script = ThreeVoices();
        script->voicesThrow = failure == "voices";
        script->setVoiceThrows = failure == "voice";
        Fixture f(script);
        if (showError != "<none>")
            f.temp.setUser(QStringLiteral("Text2Speech"), QStringLiteral("ShowErrorMsg2"), showError);
        f.messages.answers.push_back(answer);
        auto engine = f.make(QStringLiteral("Bengt"));
        QVERIFY(engine->attached());
        QVERIFY(!engine->ready());
        settle();
        QCOMPARE(f.messages.questions, asked ? QStringList{Question} : QStringList{});
        QCOMPARE(f.showError(), storedAfter);
        engine->say(QStringLiteral("Rum 3"));
        QVERIFY(script->spoken.isEmpty());
    }

    // A synthesiser that breaks down later: not ready, one question however
    // often it reports, nothing spoken after.
    void laterFailureMakesItNotReady()
    {
        Fixture f;
        f.messages.answers = {true, true};
        auto engine = f.make(QStringLiteral("Bengt"));
        QVERIFY(engine->ready());
        QSignalSpy readySpy(engine.get(), &TfrmSAPI51::readyChanged);
        QVERIFY(f.script->live);
        f.script->live->fail();
        f.script->live->fail(QStringLiteral("again"));
        QVERIFY(!engine->ready());
        QCOMPARE(readySpy.count(), 1);
        QCOMPARE(readySpy.at(0).at(0).toBool(), false);
        engine->say(QStringLiteral("Rum 3"));
        settle();
        QVERIFY(f.script->spoken.isEmpty());
        QCOMPARE(f.messages.questions.size(), 1);
    }

    void throwingSpeakIsCaught()
    {
        auto script = ThreeVoices();
        script->speakThrows = true;
        Fixture f(script);
        f.temp.setUser(QStringLiteral("Text2Speech"), QStringLiteral("ShowErrorMsg2"), QStringLiteral("0"));
        auto engine = f.make(QStringLiteral("Bengt"));
        engine->say(QStringLiteral("Rum 3"));
        QVERIFY(!engine->ready());
        engine->say(QStringLiteral("Rum 4"));
        settle();
        QCOMPARE(script->calls.filter(QStringLiteral("speak:")).size(), 1);
        QVERIFY(f.messages.questions.isEmpty());
    }

    // The engine going away before its question comes up takes the
    // question with it, and nothing touches the dead engine.
    void questionOfADiscardedEngineIsDropped()
    {
        auto script = ThreeVoices();
        script->voicesThrow = true;
        Fixture f(script);
        f.make(QStringLiteral("Bengt")).reset();
        settle();
        QVERIFY(f.messages.questions.isEmpty());
    }

    // The service: creation, re-creation, the ready flag and saying.
    void serviceCreatesAndRecreates()
    {
        auto script = ThreeVoices();
        TempSettings temp;
        RecordingMessages messages;
        SpeechService speech(temp.settings(), messages, FakeSpeechBackend::factory(script));
        QSignalSpy changed(&speech, &SpeechService::engineChanged);
        QVERIFY(!speech.engine());
        QVERIFY(!speech.ready());
        speech.say(QStringLiteral("Rum 1"));

        speech.setVoiceName(QStringLiteral("Zira"));
        speech.Recreate();
        QVERIFY(speech.engine());
        QVERIFY(speech.ready());
        QCOMPARE(script->currentVoice, QStringLiteral("Zira"));
        speech.say(QStringLiteral("Rum 2"));
        QCOMPARE(script->spoken, QStringList{"Rum 2"});
        QCOMPARE(changed.count(), 1);

        TfrmSAPI51* first = speech.engine();
        speech.CreateIfMissing();
        QCOMPARE(speech.engine(), first);
        QCOMPARE(script->backendsMade, 1);

        speech.MarkNotReady();
        QVERIFY(!speech.ready());
        speech.say(QStringLiteral("Rum 3"));
        QCOMPARE(script->spoken.size(), 1);

        speech.Recreate();
        QCOMPARE(script->backendsMade, 2);
        QVERIFY(speech.ready());
        QCOMPARE(changed.count(), 3); // gone, new
        speech.say(QStringLiteral("Rum 4"));
        QCOMPARE(script->spoken, QStringList({"Rum 2", "Rum 4"}));

        // A later failure of the engine silences the service as well.
        script->live->fail();
        QVERIFY(!speech.ready());
        settle();
    }

    void serviceWithoutSynthesiserHasNoEngine()
    {
        auto script = ThreeVoices();
        script->attachFails = true;
        TempSettings temp;
        RecordingMessages messages;
        SpeechService speech(temp.settings(), messages, FakeSpeechBackend::factory(script));
        speech.Recreate();
        QVERIFY(!speech.engine());
        QVERIFY(!speech.ready());
        speech.say(QStringLiteral("Rum 1"));
        settle();
        QVERIFY(script->spoken.isEmpty());
        QVERIFY(messages.questions.isEmpty());
        // No factory at all: nothing either.
        SpeechService none(temp.settings(), messages, {});
        none.Recreate();
        QVERIFY(!none.engine());
    }

    // Speech that fails is tried again after 5 s, 30 s and then every
    // 5 minutes, without asking the start-up question again, until an
    // engine speaks; the text it missed is said then, once. Each way a
    // synthesiser can fail.
    void failedSpeechIsTriedAgainWithBackOff_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("cannot be reached") << "attach";
        QTest::newRow("voices cannot be listed") << "voices";
        QTest::newRow("fails on every text") << "speak";
        QTest::newRow("hangs inside a call") << "hang";
    }

    void failedSpeechIsTriedAgainWithBackOff()
    {
        QFETCH(QString, failure);
        Service f;
        f.messages.answers = {true, true, true, true, true};
        const auto breakIt = [&](bool broken) {
            f.script->attachFails = broken && failure == "attach";
            f.script->voicesThrow = broken && failure == "voices";
            f.script->speakThrows = broken && failure == "speak";
            f.script->hangs = broken && failure == "hang";
        };
        // A hung synthesiser is noticed once its text is overdue.
        const auto overdue = [&] {
            if (f.stall().isActive())
                QVERIFY(f.stall().ring());
        };
        breakIt(true);
        f.speech->Recreate();
        const QString text = QStringLiteral("Rum 1 kallar på Dr. Ström, \r");
        f.say(text);
        overdue();
        QVERIFY(!f.speech->ready());
        QCOMPARE(f.speech->keptCount(), 1);
        QVERIFY(f.outcomes.isEmpty());
        settle(); // the start-up question comes up long before the next attempt

        const QList<int> waits = {5000, 30000, 300000, 300000, 300000};
        for (int i = 0; i < waits.size(); ++i) {
            QVERIFY2(f.speech->retryPending(), qPrintable(QString::number(i)));
            QCOMPARE(f.speech->retryInMs(), waits.at(i));
            const int made = f.script->backendsMade;
            QVERIFY(f.retry().ring());
            QCOMPARE(f.script->backendsMade, made + 1);
            overdue();
            QVERIFY(!f.speech->ready());
            QCOMPARE(f.speech->keptCount(), 1);
            settle();
        }
        // The first failure asked (where it is one the engine sees); the
        // attempts after it did not.
        QCOMPARE(f.messages.questions.size(), failure == "voices" || failure == "speak" ? 1 : 0);

        breakIt(false);
        const int heardBefore = int(f.script->spoken.size());
        QVERIFY(f.retry().ring());
        QVERIFY(f.speech->ready());
        QCOMPARE(f.script->spoken.mid(heardBefore), QStringList{text});
        QCOMPARE(f.outcomes, QStringList{text + ": spoken"});
        QCOMPARE(f.speech->keptCount(), 0);
        QVERIFY(!f.speech->retryPending());

        // It spoke: the next failure starts the back-off from the beginning.
        f.script->live->fail();
        QVERIFY(!f.speech->ready());
        QCOMPARE(f.speech->retryInMs(), 5000);
    }

    // A text the synthesiser gives up without ever saying it was not
    // heard: its call is not done, the text is kept, and the engine counts
    // as lost (an engine that drops one text is not trusted with the next).
    void givenUpTextIsNotSaid()
    {
        Service f;
        f.script->givesUp = true;
        f.speech->Recreate();
        QVERIFY(f.speech->ready());
        f.say(QStringLiteral("Rum 1"));
        QVERIFY(f.outcomes.isEmpty());
        QVERIFY(!f.speech->ready());
        QCOMPARE(f.speech->keptCount(), 1);
        QCOMPARE(f.speech->retryInMs(), 5000);
        f.say(QStringLiteral("Rum 2"));
        QCOMPARE(f.script->spoken, QStringList{"Rum 1"});

        f.script->givesUp = false;
        QVERIFY(f.retry().ring());
        QCOMPARE(f.outcomes, QStringList({"Rum 1: spoken", "Rum 2: spoken"}));
        settle();
    }

    // A synthesiser that takes its time to start does not hold up its
    // caller: creation returns at once, what is said meanwhile is kept,
    // and the engine is finished when the synthesiser answers. Asked for
    // again meanwhile, nothing starts beside it; it is made again after.
    void slowStartReturnsAtOnce_data()
    {
        QTest::addColumn<bool>("attaches");
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("attaches") << true << false;
        QTest::newRow("fails") << false << false;
        QTest::newRow("asked again while starting") << true << true;
    }

    void slowStartReturnsAtOnce()
    {
        QFETCH(bool, attaches);
        QFETCH(bool, askedAgain);
        Service f;
        f.script->attachesLater = true;
        QSignalSpy changed(f.speech.get(), &SpeechService::engineChanged);
        f.speech->Recreate();
        QCOMPARE(f.script->attachCalls, 1);
        QVERIFY(f.speech->starting());
        QVERIFY(!f.speech->ready());
        QVERIFY(!f.speech->engine());
        QVERIFY(!f.retry().isActive());
        f.say(QStringLiteral("Rum 1"));
        QCOMPARE(f.speech->keptCount(), 1);
        QVERIFY(f.script->spoken.isEmpty());
        f.speech->CreateIfMissing();
        QCOMPARE(f.script->backendsMade, 1);
        QVERIFY(!f.retry().ring()); // not armed while starting
        if (askedAgain) {
            f.speech->Recreate();
            QCOMPARE(f.script->backendsMade, 1);
        }

        f.script->attachFails = !attaches;
        f.script->live->finishAttach();
        settle();
        if (askedAgain) {
            QCOMPARE(f.script->backendsMade, 2);
            QVERIFY(f.speech->starting());
            QVERIFY(f.script->spoken.isEmpty());
            f.script->live->finishAttach();
            settle();
        }
        QVERIFY(!f.speech->starting());
        if (attaches) {
            QVERIFY(f.speech->ready());
            QVERIFY(f.speech->engine());
            QCOMPARE(f.outcomes, QStringList{"Rum 1: spoken"});
            QCOMPARE(f.script->spoken, QStringList{"Rum 1"});
            QVERIFY(!f.retry().isActive());
            QCOMPARE(changed.count(), askedAgain ? 3 : 1);
        } else {
            QVERIFY(!f.speech->ready());
            QVERIFY(!f.speech->engine());
            QVERIFY(f.outcomes.isEmpty());
            QCOMPARE(f.speech->keptCount(), 1);
            QCOMPARE(f.speech->retryInMs(), 5000);
            QVERIFY(f.messages.questions.isEmpty());
        }
    }

    // A failure that passes: the very next engine speaks what was missed.
    void oneFailureWhileSpeaking()
    {
        Service f;
        f.script->hangs = true;
        f.speech->Recreate();
        f.say(QStringLiteral("Rum 1"));
        f.say(QStringLiteral("Rum 2"));
        f.script->live->fail(QStringLiteral("the daemon went away"));
        QVERIFY(!f.speech->ready());
        QCOMPARE(f.speech->keptCount(), 2);
        QCOMPARE(f.speech->retryInMs(), 5000);
        f.say(QStringLiteral("Rum 3"));
        QCOMPARE(f.speech->keptCount(), 3);
        f.script->hangs = false;
        QVERIFY(f.retry().ring());
        QCOMPARE(f.script->spoken, QStringList({"Rum 1", "Rum 2", "Rum 1", "Rum 2", "Rum 3"}));
        QCOMPARE(f.outcomes, QStringList({"Rum 1: spoken", "Rum 2: spoken", "Rum 3: spoken"}));
    }

    // The stall is timed here, not on the synthesiser's thread: a text not
    // finished within its time makes the engine count as failed; one
    // finished in time does not.
    void stallWatch_data()
    {
        QTest::addColumn<bool>("finishesInTime");
        QTest::newRow("finishes in time") << true;
        QTest::newRow("hangs") << false;
    }

    void stallWatch()
    {
        QFETCH(bool, finishesInTime);
        Service f;
        f.script->hangs = true;
        f.speech->Recreate();
        QVERIFY(f.speech->ready());
        QVERIFY(!f.stall().isActive());
        f.say(QStringLiteral("Rum 12 kallar på 461231-1234, \r"));
        f.say(QStringLiteral("Rum 3"));
        // Timed by what the synthesiser is given: the first text, rewritten.
        const QString first = QStringLiteral("Rum 12 kallar på 46 12 31, 12 34, \r");
        QVERIFY(f.stall().isActive());
        QCOMPARE(f.stall().interval(), 30000 + 250 * int(first.size()));
        FakeSpeechBackend* hung = f.script->live;
        if (finishesInTime) {
            hung->finishOldest();
            QCOMPARE(f.outcomes, QStringList{"Rum 12 kallar på 461231-1234, \r: spoken"});
            // Now the second text is timed.
            QVERIFY(f.stall().isActive());
            QCOMPARE(f.stall().interval(), 30000 + 250 * 5);
            hung->finishOldest();
            QVERIFY(!f.stall().isActive());
            QVERIFY(f.speech->ready());
            QVERIFY(!f.speech->retryPending());
            QCOMPARE(f.outcomes.size(), 2);
            return;
        }
        QVERIFY(f.stall().ring());
        QVERIFY(!f.speech->ready());
        QCOMPARE(f.speech->keptCount(), 2);
        QCOMPARE(f.speech->retryInMs(), 5000);
        QVERIFY(f.outcomes.isEmpty());
        f.say(QStringLiteral("Rum 4")); // kept, not given to the hung one
        QCOMPARE(f.script->spoken.size(), 2);
        // The hung one coming to later changes nothing: it is not asked again.
        hung->finishOldest();
        QVERIFY(f.outcomes.isEmpty());
        f.script->hangs = false;
        QVERIFY(f.retry().ring());
        QCOMPARE(f.script->spoken.mid(2), QStringList({"Rum 12 kallar på 46 12 31, 12 34, \r", "Rum 3", "Rum 4"}));
        QCOMPARE(f.outcomes.size(), 3);
        QVERIFY(!f.stall().isActive());
    }

    // Kept texts: at most the limit, the newest winning; those dropped are
    // reported as not spoken, in order.
    void keptTextsAreBoundedNewestWin()
    {
        auto script = ThreeVoices();
        script->attachFails = true;
        Service f(script, 3);
        f.speech->Recreate();
        for (int i = 1; i <= 5; ++i)
            f.say(QStringLiteral("Rum %1").arg(i));
        QCOMPARE(f.speech->keptCount(), 3);
        QCOMPARE(f.outcomes, QStringList({"Rum 1: given up", "Rum 2: given up"}));
        script->attachFails = false;
        QVERIFY(f.retry().ring());
        QCOMPARE(script->spoken, QStringList({"Rum 3", "Rum 4", "Rum 5"}));
    }

    // Before a kept text is said, its sender says what is still wanted:
    // a changed text is said as changed, nothing left means given up.
    void keptTextIsAskedAgain()
    {
        auto script = ThreeVoices();
        script->attachFails = true;
        Service f(script);
        f.speech->Recreate();
        f.say(QStringLiteral("Rum 1, Rum 2"), [] { return QStringLiteral("Rum 2"); });
        f.say(QStringLiteral("Rum 3"), [] { return QString(); });
        script->attachFails = false;
        QVERIFY(f.retry().ring());
        QCOMPARE(script->spoken, QStringList{"Rum 2"});
        QCOMPARE(f.outcomes, QStringList({"Rum 1, Rum 2: spoken", "Rum 3: given up"}));
    }

    // A text whose sender is gone is neither said nor reported.
    void keptTextOfAGoneSenderIsDropped()
    {
        auto script = ThreeVoices();
        script->attachFails = true;
        Service f(script);
        f.speech->Recreate();
        int told = 0;
        {
            QObject sender;
            SpeechRequest request;
            request.text = QStringLiteral("Rum 1");
            request.setOwner(&sender);
            request.done = [&told](bool) { ++told; };
            f.speech->say(std::move(request));
        }
        script->attachFails = false;
        QVERIFY(f.retry().ring());
        QVERIFY(script->spoken.isEmpty());
        QCOMPARE(told, 0);
    }

    // The engine made anew at a connection says what the old one had not
    // finished.
    void recreationKeepsWhatWasNotFinished()
    {
        Service f;
        f.script->hangs = true;
        f.speech->Recreate();
        f.say(QStringLiteral("Rum 1"));
        f.script->hangs = false;
        f.speech->Recreate();
        QCOMPARE(f.script->spoken, QStringList({"Rum 1", "Rum 1"}));
        QCOMPARE(f.outcomes, QStringList{"Rum 1: spoken"});
    }

    // Speech switched off: no more attempts, and what is said is given up
    // at once rather than kept for an engine that will not come.
    void switchedOffGivesUp()
    {
        auto script = ThreeVoices();
        script->attachFails = true;
        Service f(script);
        f.speech->Recreate();
        QVERIFY(f.speech->retryPending());
        f.speech->MarkNotReady();
        QVERIFY(!f.speech->retryPending());
        f.say(QStringLiteral("Rum 1"));
        QCOMPARE(f.outcomes, QStringList{"Rum 1: given up"});
        // Never switched on: the same.
        Service never;
        never.say(QStringLiteral("Rum 2"));
        QCOMPARE(never.outcomes, QStringList{"Rum 2: given up"});
        QVERIFY(!never.speech->retryPending());
    }

    // Stopped in the settings dialog: what was being said was not heard.
    void stoppedTextsAreNotSpoken()
    {
        Service f;
        f.script->hangs = true;
        f.speech->Recreate();
        f.say(QStringLiteral("Rum 1"));
        QVERIFY(f.stall().isActive());
        f.speech->engine()->btnStopClick();
        QCOMPARE(f.outcomes, QStringList{"Rum 1: given up"});
        QVERIFY(!f.stall().isActive());
        QVERIFY(f.speech->ready());
    }

    // Re-created while its question is still open (nobody has answered;
    // the connection came back meanwhile): the next failing engine does not
    // stack a second box on it. Once answered Ja, a later failure asks again.
    void serviceAsksOneQuestionAtATime()
    {
        auto script = ThreeVoices();
        script->voicesThrow = true;
        TempSettings temp;
        RecordingMessages asking;
        SpeechService speech2(temp.settings(), asking, FakeSpeechBackend::factory(script));
        speech2.Recreate();
        settle();
        QCOMPARE(asking.questions.size(), 1);
        QCOMPARE(asking.openQuestions(), 1);
        speech2.Recreate();
        settle();
        QCOMPARE(asking.questions.size(), 1); // the open box is the one
        QVERIFY(asking.answerOldest(true));
        speech2.Recreate();
        settle();
        QCOMPARE(asking.questions.size(), 2); // a later failure asks again while allowed
    }
};

QTEST_GUILESS_MAIN(TestSpeechEngine)
#include "test_speechengine.moc"
