#include "speech/QtSpeechBackend.h"
#include "speech/SpeechEngine.h"

#include "PlaybackSoundServer.h"
#include "RecordingMessages.h"
#include "TempSettings.h"

#include <QSignalSpy>
#include <QTest>

using namespace tesk;
using tesk::test::PlaybackSoundServer;
using tesk::test::RecordingMessages;
using tesk::test::TempSettings;

// The real synthesiser of this machine. Whether it can make a sound here
// (a test machine rarely has an audio device) is not the question: it must
// either take the text, or fail in a way that leaves the engine not ready,
// without blocking or crashing.
class TestQtSpeech : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A sound server of the test's own: the synthesisers play into it, so
    // that speaking really happens on a machine without an audio device.
    void initTestCase()
    {
        if (m_sound.start())
            m_sound.useInThisProcess();
        else
            qInfo("%s", qPrintable(m_sound.whyNot()));
    }

    void rateMapping_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("qt");
        QTest::newRow("-10") << -10 << -1.0;
        QTest::newRow("-5") << -5 << -0.5;
        QTest::newRow("0") << 0 << 0.0;
        QTest::newRow("3") << 3 << 0.3;
        QTest::newRow("10") << 10 << 1.0;
        QTest::newRow("beyond") << 42 << 1.0;
    }

    void rateMapping()
    {
        QFETCH(int, rate);
        QFETCH(double, qt);
        QCOMPARE(QtSpeechBackend::QtRate(rate), qt);
    }

    void speaksOrFailsCleanly()
    {
        const QStringList engines = QtSpeechBackend::availableEngines();
        if (engines.isEmpty())
            QSKIP("no text-to-speech engine is installed (Qt TextToSpeech has no plugin here)");
        qInfo("engines: %s; tried in order: %s", qPrintable(engines.join(QStringLiteral(", "))),
              qPrintable(QtSpeechBackend::preferredEngines().join(QStringLiteral(", "))));

        TempSettings temp;
        temp.setUser(QStringLiteral("Text2Speech"), QStringLiteral("ShowErrorMsg2"), QStringLiteral("0"));
        RecordingMessages messages;
        QtSpeechBackend::Options options;
        auto backend = std::make_unique<QtSpeechBackend>(options);
        QtSpeechBackend* qt = backend.get();
        TfrmSAPI51 engine(std::move(backend), temp.settings(), messages, QStringLiteral("ERROR"));
        QSignalSpy attached(&engine, &TfrmSAPI51::attachDone);
        if (engine.attaching())
            QVERIFY(attached.wait(options.attachTimeoutMs + 5000));
        QVERIFY(!engine.attaching());
        if (!engine.attached()) {
            QVERIFY(!engine.ready());
            QSKIP(qPrintable(QStringLiteral("no engine could be started: ") + qt->attachError()));
        }
        qInfo("engine %s, %d voices, speaking with \"%s\"", qPrintable(qt->engineName()), int(engine.voices().size()),
              qPrintable(qt->currentVoice()));
        QVERIFY(engine.ready());

        QSignalSpy failed(qt, &SpeechBackend::failed);
        engine.say(QStringLiteral("Rum 3 kallar på Läkare Ström, \r"));
        engine.say(QStringLiteral("Rum 4 kallar på 461231-1234, \r"));
        // Give it a moment to speak or to report what stops it.
        failed.wait(3000);
        if (!failed.isEmpty()) {
            qInfo("the synthesiser reported: %s", qPrintable(failed.at(0).at(0).toString()));
            QVERIFY(!engine.ready());
        } else {
            QVERIFY(engine.ready());
        }
        engine.btnStopClick();
        QVERIFY(messages.questions.isEmpty()); // switched off above
    }

    // attach() never holds up its caller: a synthesiser starts on its own
    // thread, taking seconds for speech-dispatcher's voice list, and
    // answers with attachFinished(). No engine that exists: the answer is
    // at once.
    void attachReturnsAtOnce_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("missing") << QStringLiteral("no-such-engine");
        for (const QString& e : QtSpeechBackend::availableEngines())
            QTest::newRow(qPrintable(e)) << e;
    }

    void attachReturnsAtOnce()
    {
        QFETCH(QString, engine);
        QtSpeechBackend::Options options;
        options.engines = QStringList{engine};
        QtSpeechBackend backend(options);
        QSignalSpy answered(&backend, &SpeechBackend::attachFinished);
        QVERIFY(!backend.attach());
        QVERIFY(backend.attaching());
        QVERIFY(answered.isEmpty());
        QVERIFY(answered.wait(options.attachTimeoutMs + 5000));
        QVERIFY(!backend.attaching());
        QCOMPARE(answered.at(0).at(0).toBool(), !backend.engineName().isEmpty());
        if (engine == QLatin1String("no-such-engine"))
            QVERIFY(!answered.at(0).at(0).toBool());
        if (answered.at(0).at(0).toBool())
            QVERIFY(backend.attach());
    }

    // The main window re-creates the engine at every connection: the old
    // synthesiser goes while the new one starts, and speaking goes on:
    // every engine made after one that spoke speaks its text to the end.
    // (Two flite engines alive at once crashed in flite's shared voices.)
    void recreatedAgainAndAgain_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("preferred") << QString();
        for (const QString& e : QtSpeechBackend::availableEngines())
            QTest::newRow(qPrintable(e)) << e;
    }

    void recreatedAgainAndAgain()
    {
        QFETCH(QString, engine);
        if (QtSpeechBackend::availableEngines().isEmpty())
            QSKIP("no text-to-speech engine is installed (Qt TextToSpeech has no plugin here)");
        TempSettings temp;
        temp.setUser(QStringLiteral("Text2Speech"), QStringLiteral("ShowErrorMsg2"), QStringLiteral("0"));
        RecordingMessages messages;
        QtSpeechBackend::Options options;
        if (!engine.isEmpty())
            options.engines = QStringList{engine};
        // What each synthesiser said it began: a text counts as spoken only
        // when it really was.
        QStringList begun;
        const SpeechBackendFactory make = QtSpeechBackendFactory(options);
        const SpeechBackendFactory watched = [&make, &begun]() -> std::unique_ptr<SpeechBackend> {
            std::unique_ptr<SpeechBackend> b = make();
            QObject::connect(static_cast<QtSpeechBackend*>(b.get()), &QtSpeechBackend::begun, b.get(),
                             [&begun](const QString& text) { begun << text; });
            return b;
        };
        SpeechService speech(temp.settings(), messages, watched);
        QStringList outcomes;
        for (int i = 0; i < 3; ++i) {
            speech.Recreate();
            // Creation returns at once; the synthesiser answers later.
            QTRY_VERIFY_WITH_TIMEOUT(!speech.starting(), options.attachTimeoutMs + 5000);
            if (i == 0 && !speech.ready())
                QSKIP("no engine could be started here");
            QVERIFY2(speech.ready(), qPrintable(QStringLiteral("creation %1").arg(i + 1)));
            const QString text = QStringLiteral("Rum %1 kallar på Läkare Ström, \r").arg(i + 1);
            SpeechRequest request;
            request.text = text;
            request.done = [&outcomes, text](bool spoken) { outcomes << text + (spoken ? ": spoken" : ": given up"); };
            speech.say(std::move(request));
            // Until the synthesiser has said it or reported what stops it.
            QTRY_VERIFY_WITH_TIMEOUT(outcomes.size() > i || !speech.ready(), 60000);
            if (i == 0 && outcomes.isEmpty() && !m_sound.running())
                QSKIP(qPrintable(QStringLiteral("nothing to speak into here: ") + m_sound.whyNot()));
            QCOMPARE(outcomes.value(i), text + ": spoken");
            QCOMPARE(begun.value(i), SayText(text));
        }
        QVERIFY(messages.questions.isEmpty());
    }

private:
    PlaybackSoundServer m_sound;
};

QTEST_GUILESS_MAIN(TestQtSpeech)
#include "test_qtspeech.moc"
