#include "FakeNotifySocket.h"
#include "FakeServer.h"

#include "platform/SingleInstance.h"
#include "protocol/Framing.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

#include <memory>

using tesk::ComposeFrame;
using tesk::test::FakeServer;
using tesk::test::Count;
using tesk::test::waitUntil;

// The program itself, started as a user would, on temporary settings and
// lock folders; the call server is a fake on 127.0.0.1.
class TestProgram : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    FakeServer m_server;

    std::unique_ptr<QProcess> start(const QStringList& args, const QString& configHome,
                                    const QProcessEnvironment& extra = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extra);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_home.filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), m_home.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        env.insert(QStringLiteral("TMPDIR"), m_home.path());
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(m_home.path());
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList all = args;
        all << QStringLiteral("SERVERNAME=127.0.0.1") << QStringLiteral("SERVERPORT=%1").arg(m_server.port());
        p->start(QStringLiteral(TESK_PROGRAM_PATH), all);
        return p;
    }

    static bool ended(QProcess& p, int timeoutMs = 10000)
    {
        return waitUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(m_server.listen());
        // Knows no settings, answers nothing else: the client waits for the
        // version answer without any box on screen.
        m_server.setResponder([](const QString& frame) {
            return frame.startsWith(QStringLiteral("\u00A4GETINITEXT:"))
                ? ComposeFrame(QStringLiteral("RETINITEXT"), {QString()})
                : QString();
        });
    }

    // An update carries the program file between the data markers, and the
    // client cuts the file at the first marker it finds: the program's own
    // bytes must hold neither.
    void programFileCanTravelBetweenDataMarkers()
    {
        QFile program(QStringLiteral(TESK_PROGRAM_PATH));
        QVERIFY(program.open(QIODevice::ReadOnly));
        const QByteArray bytes = program.readAll();
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains(QByteArray("#DATA") + "START#"));
        QVERIFY(!bytes.contains(QByteArray("#DATA") + "END#"));
    }

    void informationWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected"); // lines the output holds
        const QString version = QStringLiteral("TESK Windows Visningsklient 1.11.0.0");
        QTest::newRow("--version") << QStringList{"--version"} << QStringList{version};
        QTest::newRow("--help") << QStringList{"--help"}
                                << QStringList{version, "SERVERNAME=host", "AUTOREGISTER=1", "Exit codes:"};
        QTest::newRow("-h among start parameters") << QStringList{"NAME=x", "-h"} << QStringList{"RESTARTING=1"};
    }

    // Over ssh there is no display: these must not need one.
    void informationWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("info")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TESK_PROGRAM_PATH), args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& line : expected)
            QVERIFY2(out.contains(line), qPrintable(out));
        // Nothing was started: no settings were written.
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("info/Norvalis/Registry.ini"))));
    }

    void secondStartHandsOverAndRestartRunsAnyway()
    {
        const QString config = m_home.filePath(QStringLiteral("config"));
        auto first = start({}, config);
        QVERIFY(first->waitForStarted());
        // Connecting means it is up: shown and activated. The update check
        // of the first connection opens its own connection beside it (the
        // update server is the call server unless the server names another).
        QVERIFY(waitUntil([&] { return m_server.connectionCount() == 2; }, 10000));

        auto second = start({}, config);
        QVERIFY(ended(*second));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(m_server.connectionCount(), 2);
        QCOMPARE(first->state(), QProcess::Running);

        // A restart after an update starts beside it.
        auto restarted = start({QStringLiteral("restarting=1")}, m_home.filePath(QStringLiteral("config2")));
        QVERIFY(waitUntil([&] { return m_server.connectionCount() == 4; }, 10000));
        QCOMPARE(restarted->state(), QProcess::Running);

        // The end of the session ends both normally; each stores its place.
        restarted->terminate();
        first->terminate();
        QVERIFY(ended(*restarted));
        QVERIFY(ended(*first));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 1);
        QCOMPARE(restarted->exitCode(), 1);
        for (const QString& folder : {config, m_home.filePath(QStringLiteral("config2"))}) {
            QFile ini(folder + QStringLiteral("/Norvalis/Registry.ini"));
            QVERIFY(ini.open(QIODevice::ReadOnly));
            const QByteArray text = ini.readAll();
            QVERIFY2(text.contains("TESK_WShowWindowsPos\\POSLEFT="), text.constData());
            QVERIFY(text.contains("ServerSettings\\ServerName=127.0.0.1"));
        }
    }

    // Started by systemd as a Type=notify service with a watchdog: it says
    // when it is up and what the connection is doing, and feeds the
    // watchdog only while its event loop runs.
    void underSystemd()
    {
        tesk::test::FakeNotifySocket manager;
        QVERIFY(manager.isBound());
        QProcessEnvironment service;
        service.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromLocal8Bit(manager.path()));
        service.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("200000"));
        auto program = start({}, m_home.filePath(QStringLiteral("config-systemd")), service);
        QVERIFY(program->waitForStarted());
        const auto stop = qScopeGuard([&] {
            ::kill(pid_t(program->processId()), SIGCONT);
            program->terminate();
            ended(*program);
        });

        QList<QByteArray> heard;
        QVERIFY(waitUntil(
            [&] {
                heard += manager.take();
                return Count(heard, "READY=1") == 1 && Count(heard, "WATCHDOG=1") >= 3
                    && Count(heard, QStringLiteral("STATUS=Ej ansluten - f\u00F6rs\u00F6ker ansluta...").toUtf8()) >= 1;
            },
            20000));
        QCOMPARE(Count(heard, "MAINPID=" + QByteArray::number(program->processId())), 1);

        // A frozen event loop (the whole process stopped stands in for it):
        // nothing feeds the watchdog.
        const pid_t pid = pid_t(program->processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        QVERIFY(waitUntil([&] { return ProcessState(pid) == 'T'; }, 5000));
        manager.take();
        QThread::msleep(600); // three limits
        QCOMPARE(Count(manager.take(), "WATCHDOG=1"), 0);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(waitUntil([&] { return Count(manager.take(), "WATCHDOG=1") > 0; }, 10000));
    }

    // A build started by an update under systemd becomes the unit's main
    // process (READY=1, MAINPID=) only once the program that started it
    // hands over; one that the old program refused (it came up too late)
    // never does. The old program is played by this test.
    void restartUnderSystemd_data()
    {
        QTest::addColumn<bool>("handsOver");
        QTest::newRow("the old program hands over") << true;
        QTest::newRow("the old program has refused the build") << false;
    }

    void restartUnderSystemd()
    {
        QFETCH(bool, handsOver);
        // The old program's lock and channel, where the program looks.
        const QByteArray tmp = qgetenv("TMPDIR");
        const auto restoreTmp = qScopeGuard([&] {
            if (tmp.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", tmp);
        });
        qputenv("TMPDIR", m_home.path().toLocal8Bit());
        tesk::SingleInstance old(QStringLiteral("TESK_WVistor"), nullptr, m_home.path());
        QVERIFY(old.tryAcquire());
        old.setUpReportDecider([handsOver] { return handsOver; });
        QSignalSpy reported(&old, &tesk::SingleInstance::newBuildUp);

        tesk::test::FakeNotifySocket manager;
        QVERIFY(manager.isBound());
        QProcessEnvironment service;
        service.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromLocal8Bit(manager.path()));
        service.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("200000"));
        auto program = start({QStringLiteral("RESTARTING=1")}, m_home.filePath(QStringLiteral("config-restart")),
                             service);
        QVERIFY(program->waitForStarted());
        const auto stop = qScopeGuard([&] {
            program->terminate();
            ended(*program);
        });

        QVERIFY(waitUntil([&] { return reported.count() == 1; }, 20000));
        QList<QByteArray> heard;
        if (handsOver) {
            QVERIFY(waitUntil(
                [&] {
                    heard += manager.take();
                    return Count(heard, "READY=1") == 1;
                },
                10000));
            QCOMPARE(Count(heard, "MAINPID=" + QByteArray::number(program->processId())), 1);
            return;
        }
        // A READY sent with the report has arrived before it; one sent on
        // the refusal, before the event loop feeds the watchdog three more
        // times.
        heard += manager.take();
        QList<QByteArray> after;
        QVERIFY(waitUntil(
            [&] {
                after += manager.take();
                return Count(after, "WATCHDOG=1") >= 3;
            },
            20000));
        heard += after;
        QCOMPARE(Count(heard, "READY=1"), 0);
        QCOMPARE(program->state(), QProcess::Running);
    }

private:
    // The state letter of /proc/<pid>/stat ('T' when stopped).
    static char ProcessState(pid_t pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return '?';
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : '?';
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
