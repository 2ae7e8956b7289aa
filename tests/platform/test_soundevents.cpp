#include "platform/SoundEvents.h"

#include "PlaybackSoundServer.h"

#include <QDir>
#include <QTest>

using namespace tesk;
using tesk::test::PlaybackSoundServer;

class TestSoundEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The aliases stored by the Windows program, in the sound theme's names.
    void aliases_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("id");
        QTest::newRow(".default") << ".default" << "bell";
        QTest::newRow(".Default, as the registry spells it") << ".Default" << "bell";
        QTest::newRow("blank") << "  " << "bell";
        QTest::newRow("SystemAsterisk") << "SystemAsterisk" << "dialog-information";
        QTest::newRow("SystemExclamation") << "SystemExclamation" << "dialog-warning";
        QTest::newRow("SystemHand") << "SystemHand" << "dialog-error";
        QTest::newRow("MailBeep") << "MailBeep" << "message-new-email";
        QTest::newRow("a theme name stays") << "complete" << "complete";
        QTest::newRow("an unknown name stays") << "TESK-kallelse" << "TESK-kallelse";
    }

    void aliases()
    {
        QFETCH(QString, alias);
        QFETCH(QString, id);
        QCOMPARE(SoundEvents::eventId(alias), id);
    }

    void labelsOfTheInstalledTheme()
    {
        const QStringList labels = SoundEvents::labels();
        QVERIFY(!labels.isEmpty());
        QCOMPARE(labels.first(), QStringLiteral(".default"));
        QCOMPARE(labels.count(QStringLiteral(".default")), 1);
        if (!QDir(QStringLiteral("/usr/share/sounds/freedesktop/stereo")).exists())
            QSKIP("the freedesktop sound theme is not installed");
        QVERIFY(labels.contains(QStringLiteral("bell")));
        QVERIFY(labels.contains(QStringLiteral("complete")));
        QStringList rest = labels.mid(1);
        QStringList sorted = rest;
        sorted.sort();
        QCOMPARE(rest, sorted);
        QCOMPARE(rest.removeDuplicates(), 0);
    }

    // A sound server of the test's own, so that a sound is really played
    // here; the test machine has no audio device.
    void initTestCase()
    {
        if (m_server.start())
            m_server.useInThisProcess();
        else
            qInfo("%s", qPrintable(m_server.whyNot()));
    }

    // Playing never waits for the sound: where a sound server takes it, it
    // is still playing when play() has returned. A sound that does not
    // exist is never reported as played, and nothing fails without a
    // sound server.
    void playingReturns_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("exists");
        QTest::newRow("a long sound of the theme") << "phone-incoming-call" << true;
        QTest::newRow(".default") << ".default" << true;
        QTest::newRow("blank is the bell") << "" << true;
        QTest::newRow("no such sound") << "no-such-sound" << false;
    }

    void playingReturns()
    {
        QFETCH(QString, alias);
        QFETCH(bool, exists);
        SoundEvents sounds;
        const bool started = sounds.play(alias);
        const bool stillPlaying = sounds.playing();
        if (!exists) {
            QVERIFY(!started);
            QVERIFY(!stillPlaying);
            return;
        }
        if (!QDir(QStringLiteral("/usr/share/sounds/freedesktop/stereo")).exists())
            QSKIP("the freedesktop sound theme is not installed");
        if (!m_server.running())
            QSKIP(qPrintable(QStringLiteral("no sound server here: ") + m_server.whyNot()));
        QVERIFY(started);
        QVERIFY(stillPlaying);
    }

private:
    PlaybackSoundServer m_server;
};

QTEST_GUILESS_MAIN(TestSoundEvents)
#include "test_soundevents.moc"
