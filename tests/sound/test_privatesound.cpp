// The sound servers the tests start for themselves: they take clients under
// any temporary folder, and a test run that is killed leaves nothing behind.

#include "ChildProcessTie.h"
#include "FakeServer.h"
#include "PlaybackSoundServer.h"
#include "PrivateSoundServer.h"
#include "SocketFolder.h"

#include "platform/ProcessEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace tesk;
using namespace tesk::test;

namespace {

const char* const HoldTiedChild = "--hold-tied-child";

// The helper's part: starts a tied child, names it, and waits to be killed.
int RunHelper(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QProcess child;
    EndWithThisProcess(child);
    child.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    if (!child.waitForStarted(10000))
        return 1;
    std::printf("%lld\n", static_cast<long long>(child.processId()));
    std::fflush(stdout);
    return app.exec();
}

// Whether a server answers at `address` ("unix:<socket>").
bool Answers(const QProcessEnvironment& environment)
{
    QProcess pactl;
    pactl.setProcessEnvironment(environment);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished(10000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
}

} // namespace

class TestPrivateSound : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void socketFolder_data();
    void socketFolder();
    void serverUnderALongTemporaryFolder_data();
    void serverUnderALongTemporaryFolder();
    void childEndsWithAKilledParent();
};

void TestPrivateSound::socketFolder_data()
{
    QTest::addColumn<int>("length"); // of the preferred folder
    QTest::addColumn<bool>("kept");
    // 107 bytes for the path, "/" and the 30 of the speech daemon's socket.
    QTest::newRow("short") << 20 << true;
    QTest::newRow("longest that fits") << 76 << true;
    QTest::newRow("one too long") << 77 << false;
    QTest::newRow("far too long") << 300 << false;
}

void TestPrivateSound::socketFolder()
{
    QFETCH(int, length);
    QFETCH(bool, kept);
    const QString preferred = QStringLiteral("/") + QString(length - 1, QLatin1Char('d'));
    const QString socket = QStringLiteral("speech-dispatcher/speechd.sock");
    const SocketFolder folder(preferred, socket);
    QVERIFY(folder.isValid());
    QCOMPARE(folder.path() == preferred, kept);
    QVERIFY(SocketFolder::Fits(folder.path() + QLatin1Char('/') + socket));
}

void TestPrivateSound::serverUnderALongTemporaryFolder_data()
{
    QTest::addColumn<bool>("recorded"); // the server the sound scene records, or the playback one
    QTest::newRow("playback server") << false;
    QTest::newRow("recorded server") << true;
}

void TestPrivateSound::serverUnderALongTemporaryFolder()
{
    QFETCH(bool, recorded);
    if (!PrivateSoundServer::missingTools().isEmpty())
        QSKIP("pulseaudio and pactl are not installed");

    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString deep = base.filePath(QString(120, QLatin1Char('t')));
    QVERIFY(QDir().mkpath(deep));

    if (recorded) {
        PrivateSoundServer server(deep);
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        QVERIFY(Answers(server.environment()));
        return;
    }
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(deep));
    PlaybackSoundServer server;
    qputenv("TMPDIR", oldTemp);
    QVERIFY2(server.start(), qPrintable(server.whyNot()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), server.address());
    QVERIFY(Answers(env));
}

// The sound servers and their keepers are tied to the test that starts
// them; here the tie holds a plain child, and its parent is killed.
void TestPrivateSound::childEndsWithAKilledParent()
{
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleep.isEmpty())
        QSKIP("no sleep program");
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(HoldTiedChild)});
    QVERIFY(helper.waitForStarted(10000));
    QVERIFY(waitUntil([&] { return helper.canReadLine(); }, 10000));
    bool ok = false;
    const qint64 child = helper.readLine().trimmed().toLongLong(&ok);
    QVERIFY(ok && child > 1);
    QVERIFY(IsProcessRunning(child, sleep));

    helper.kill();
    QVERIFY(helper.waitForFinished(10000));
    QVERIFY(waitUntil([&] { return !IsProcessRunning(child, sleep); }, 10000));
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], HoldTiedChild) == 0)
        return RunHelper(argc, argv);
    QCoreApplication app(argc, argv);
    TestPrivateSound test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_privatesound.moc"
