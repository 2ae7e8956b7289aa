#include "SoundScene.h"
#include "SoundLevels.h"

#include <QTest>

using tesk::test::SinkRecorder;
using tesk::test::SoundScene;
using Settings = QList<SoundScene::Setting>;

Q_DECLARE_METATYPE(Settings)

// The program as a clinic runs it, judged by ear: a private sound server's
// output is recorded while the simulator makes and confirms calls, and the
// samples themselves (their level per 20 ms) say what was heard and when.
class TestSoundE2E : public QObject {
    Q_OBJECT

    static SoundScene::Paths Paths()
    {
        return {QStringLiteral(TESK_PROGRAM_PATH), QStringLiteral(CALLSERVER_PATH), QStringLiteral(SEED_PATH)};
    }

    // The sound choice of the settings dialog ("Tyst", "Säg
    // ballonginformationen", "Spela upp valt ljud") and speech on or off;
    // balloons, repetition and bringing the window forward stay off so that
    // nothing else acts.
    static Settings Choice(bool quiet, bool say, bool play, bool speech)
    {
        const auto flag = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
        return {
            {QStringLiteral("TESK"), QStringLiteral("QuietMode"), flag(quiet)},
            {QStringLiteral("TESK"), QStringLiteral("SayBalloonInfo"), flag(say)},
            {QStringLiteral("TESK"), QStringLiteral("PlayWindowsSound"), flag(play)},
            {QStringLiteral("TESK"), QStringLiteral("ActiveWindowsSound"), QStringLiteral(".default")},
            {QStringLiteral("TESK"), QStringLiteral("ShowBalloonInfo"), QStringLiteral("0")},
            {QStringLiteral("TESK"), QStringLiteral("RepeatSayInfo"), QStringLiteral("0")},
            {QStringLiteral("TESK"), QStringLiteral("ActivateClientOnBalloon"), QStringLiteral("0")},
            {QStringLiteral("Text2Speech"), QStringLiteral("UseSAPI5"), speech ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("Text2Speech"), QStringLiteral("ShowErrorMsg2"), QStringLiteral("0")},
        };
    }

    static bool SpeechOn(const Settings& settings)
    {
        return settings.contains(
            SoundScene::Setting{QStringLiteral("Text2Speech"), QStringLiteral("UseSAPI5"), QStringLiteral("1")});
    }

    static qsizetype WindowOf(qsizetype sample)
    {
        return sample / (SinkRecorder::SamplesPerMs * tesk::sound::WindowMs);
    }

    // Where the first sound after `from` lies, for a failure's message.
    static QString FirstSoundAfter(SinkRecorder& r, qsizetype from)
    {
        const auto at = tesk::sound::FirstHeardWindow(r.levels(), WindowOf(from));
        if (!at)
            return QStringLiteral("none");
        return QStringLiteral("%1 ms after").arg(*at * tesk::sound::WindowMs - from / SinkRecorder::SamplesPerMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString why = SoundScene::unavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no private sound server can run here: ") + why));
    }

    void newCallHeardConfirmedCallQuiet_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<int>("heardWithinMs"); // 0: the new call stays quiet
        QTest::addColumn<double>("minSeconds");  // of sound for the new call

        // The chime plays within milliseconds of the list; seconds allow
        // for a loaded machine.
        QTest::newRow("event sound") << Choice(false, false, true, false) << 5000 << 0.1;
        // "Anna kallar på Dr. Åsa Lindqvist" is about two seconds of
        // speech; the engine is ready before the call (see
        // waitForSpeechReady), so the first word comes well within the bound.
        QTest::newRow("speech") << Choice(false, true, false, true) << 20000 << 1.0;
        QTest::newRow("Tyst, speech available") << Choice(true, false, false, true) << 0 << 0.0;
    }

    void newCallHeardConfirmedCallQuiet()
    {
        QFETCH(Settings, settings);
        QFETCH(int, heardWithinMs);
        QFETCH(double, minSeconds);

        SoundScene scene(Paths());
        QString why;
        QVERIFY2(scene.start(settings, &why), qPrintable(why));
        SinkRecorder& rec = scene.recorder();
        if (SpeechOn(settings) && !scene.waitForSpeechReady(180000))
            qWarning("the display did not report its speech engine ready; going on");
        // On a failure the display's and the simulator's logs say more.
        const auto check = [&](bool ok, const QString& what) {
            if (!ok)
                qWarning().noquote() << scene.logs();
            return ok ? QString() : what;
        };

        int caller = 0;
        const qsizetype listed = scene.newCall(1, QStringLiteral("Anna"), &caller);
        QVERIFY(caller > 0);
        if (heardWithinMs > 0) {
            const std::optional<double> ms = rec.msUntilHeard(listed, heardWithinMs);
            why = check(ms.has_value(), QStringLiteral("nothing heard within %1 ms of the new call").arg(heardWithinMs));
            QVERIFY2(why.isEmpty(), qPrintable(why));
            // Heard until a second of quiet: the whole chime or sentence.
            QVERIFY2(rec.waitForQuiet(1000, 60000), "the sound does not end");
            const double seconds = tesk::sound::HeardSeconds(rec.levels(), WindowOf(listed));
            why = check(seconds >= minSeconds,
                        QStringLiteral("%1 s of sound, at least %2 s expected").arg(seconds).arg(minSeconds));
            QVERIFY2(why.isEmpty(), qPrintable(why));
            qInfo("new call heard after %.0f ms, %.2f s of sound", *ms, seconds);
            for (const QString& line : scene.programLog().split(QLatin1Char('\n'))) {
                if (line.contains(QStringLiteral(" tesk.speech: ")))
                    qInfo().noquote() << line;
            }
        } else {
            const double heard = rec.heardSecondsAfter(listed, 8000);
            why = check(heard == 0.0, QStringLiteral("%1 s of sound after a quiet choice, the first %2 the list")
                                          .arg(heard)
                                          .arg(FirstSoundAfter(rec, listed)));
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }

        // Confirming it leaves the number of calls as it was, and the call
        // was just spoken: nothing new is heard.
        const qsizetype confirmed = scene.confirm(1, caller);
        const double heard = rec.heardSecondsAfter(confirmed, 5000);
        why = check(heard == 0.0, QStringLiteral("%1 s of sound after a confirmation, the first %2 the list")
                                      .arg(heard)
                                      .arg(FirstSoundAfter(rec, confirmed)));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TestSoundE2E)
#include "test_sound_e2e.moc"
