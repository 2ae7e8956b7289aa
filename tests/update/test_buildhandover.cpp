// The hand-over to a new build: the program ends only on the new build's
// word that it is up; a build silent past the limit is refused, and the
// refusal (version and file) outlives the program.

#include "common/BuildHandover.h"

#include "UpdateFixture.h"
#include "platform/ProcessEnd.h"

#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace tesk;
using namespace tesk::test;

namespace {
// A limit that no row reaches by itself; rows that need it end it.
constexpr int LongLimitMs = 600000;

void ReachLimit(BuildHandover& handover)
{
    auto* limit = handover.findChild<QTimer*>();
    QVERIFY(limit && limit->isActive());
    limit->start(0);
}
}

class TestBuildHandover : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // U the new build reports up, L the limit is reached.
    void outcome_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("handedOver");
        QTest::addColumn<int>("refused");
        QTest::addColumn<bool>("refusedAfterwards");
        QTest::newRow("up in time: this program ends") << "U" << 1 << 0 << false;
        QTest::newRow("silent past the limit: refused for good") << "L" << 0 << 1 << true;
        QTest::newRow("up after the limit: too late, nothing ends") << "LU" << 0 << 1 << true;
        QTest::newRow("two reports end it once") << "UU" << 1 << 0 << false;
    }

    void outcome()
    {
        QFETCH(QString, events);
        QFETCH(int, handedOver);
        QFETCH(int, refused);
        QFETCH(bool, refusedAfterwards);
        UpdateFolders folders;
        const QString build = folders.storedBuild();
        QVERIFY(WriteFile(build, FakeBuild(QStringLiteral("1.10.1.6"))));

        BuildHandover handover(LongLimitMs);
        QSignalSpy ended(&handover, &BuildHandover::handedOver);
        QSignalSpy refusals(&handover, &BuildHandover::refused);
        QVERIFY(!handover.isRefused(build, 11016));
        // A report before any build was started ends nothing.
        handover.newBuildUp();
        QCOMPARE(ended.count(), 0);

        handover.begin(build, 11016);
        QVERIFY(handover.isWaiting());
        if (events.contains(QLatin1Char('L')))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not report that it is up")));
        for (const QChar e : events) {
            if (e == QLatin1Char('U')) {
                handover.newBuildUp();
            } else {
                ReachLimit(handover);
                QVERIFY(QTest::qWaitFor([&] { return !refusals.isEmpty(); }));
            }
        }
        QCOMPARE(ended.count(), handedOver);
        QCOMPARE(refusals.count(), refused);
        QVERIFY(!handover.isWaiting());
        if (refused)
            QCOMPARE(refusals.first().first().toString(),
                     BuildHandover::RefusedText(11016, BuildHandover::Refusal::Silent, LongLimitMs));

        // What a later start of the program knows.
        BuildHandover later(LongLimitMs);
        QCOMPARE(later.isRefused(build, 11016), refusedAfterwards);
        // The same file announced as another version is another build.
        QVERIFY(!later.isRefused(build, 11017));
        // Another file of the same version is tried afresh.
        QVERIFY(WriteFile(build, FakeBuild(QStringLiteral("1.10.1.6"), 20001)));
        QVERIFY(!later.isRefused(build, 11016));
    }

    // The refusals are a short list: the newest are kept, the file stays small.
    void refusalsAreBounded()
    {
        UpdateFolders folders;
        const QString build = folders.storedBuild();
        QStringList keys;
        for (int i = 0; i < BuildHandover::MaxRefusals + 4; ++i) {
            QVERIFY(WriteFile(build, FakeBuild(QStringLiteral("1.10.1.6"), 1000 + i)));
            keys << BuildHandover::BuildKey(build, 11016);
            BuildHandover handover(LongLimitMs);
            handover.begin(build, 11016);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not report that it is up")));
            ReachLimit(handover);
            QSignalSpy refusals(&handover, &BuildHandover::refused);
            QVERIFY(refusals.wait(5000));
        }
        const QStringList stored =
            QString::fromLatin1(ReadFile(BuildHandover::RefusalFile(build))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(stored, keys.mid(keys.size() - BuildHandover::MaxRefusals));
        BuildHandover handover(LongLimitMs);
        QVERIFY(handover.isRefused(build, 11016)); // the last one
    }

    // A refusal file that is not ours (huge, or junk) refuses nothing.
    void foreignRefusalFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("junk") << QByteArray("\xA4\xFF\x00 nothing\n\n", 14);
        QTest::newRow("too large") << QByteArray(100 * 1024, 'x');
        QTest::newRow("empty") << QByteArray();
    }

    void foreignRefusalFile()
    {
        QFETCH(QByteArray, contents);
        UpdateFolders folders;
        const QString build = folders.storedBuild();
        QVERIFY(WriteFile(build, FakeBuild(QStringLiteral("1.10.1.6"))));
        QVERIFY(WriteFile(BuildHandover::RefusalFile(build), contents));
        BuildHandover handover(LongLimitMs);
        QVERIFY(!handover.isRefused(build, 11016));
        // A missing build is no build.
        QVERIFY(!handover.isRefused(build + QStringLiteral(".missing"), 11016));
    }

    // A build file that cannot be read when it is started is refused by
    // its version: the next start does not run it again.
    void unreadableBuildRefusedByVersion()
    {
        UpdateFolders folders;
        const QString build = folders.storedBuild();
        QVERIFY(!QFile::exists(build));
        BuildHandover handover(LongLimitMs);
        handover.begin(build, 11016);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not report that it is up")));
        QSignalSpy refusals(&handover, &BuildHandover::refused);
        ReachLimit(handover);
        QVERIFY(refusals.wait(5000));

        QVERIFY(WriteFile(build, FakeBuild(QStringLiteral("1.10.1.6"))));
        BuildHandover later(LongLimitMs);
        QVERIFY(later.isRefused(build, 11016));
        QVERIFY(!later.isRefused(build, 11017));
    }

    // A refused build that still runs is ended (asked first, then without
    // asking), so that two displays never run side by side; one that has
    // gone already is reported as such. The build is a copy of the shell.
    void refusedBuildIsEnded_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("killGraceMs");
        QTest::addColumn<BuildHandover::Refusal>("reason");
        QTest::newRow("hung: ends when asked")
            << "while :; do sleep 1; done" << 600000 << BuildHandover::Refusal::Silent;
        QTest::newRow("hung and deaf to the request: killed")
            << "trap '' TERM; while :; do sleep 1; done" << 0 << BuildHandover::Refusal::Silent;
        QTest::newRow("exited at once") << "exit 3" << 600000 << BuildHandover::Refusal::Exited;
    }

    void refusedBuildIsEnded()
    {
        QFETCH(QString, script);
        QFETCH(int, killGraceMs);
        QFETCH(BuildHandover::Refusal, reason);
        UpdateFolders folders;
        const QString build = folders.storedBuild();
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
        QVERIFY(!shell.isEmpty());
        QVERIFY(QFile::copy(shell, build));
        QVERIFY(QFile::setPermissions(build, QFile::permissions(build) | QFileDevice::ExeOwner));

        BuildHandover handover(LongLimitMs, nullptr, killGraceMs);
        QVERIFY(handover.startDetached(build, {QStringLiteral("-c"), script}, folders.paths.CurrentPath));
        handover.begin(build, 11016);
        const qint64 pid = handover.processId();
        QVERIFY(pid > 0);
        // Whatever this test finds, no build is left running behind it.
        const auto cleanUp = qScopeGuard([&] { KillProcess(pid, build); });
        if (reason == BuildHandover::Refusal::Exited)
            QVERIFY(QTest::qWaitFor([&] { return !IsProcessRunning(pid, build); }, 10000));
        else
            QVERIFY(IsProcessRunning(pid, build));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not report that it is up")));
        if (reason == BuildHandover::Refusal::Silent)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ending the refused build")));
        if (killGraceMs == 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not end when asked")));
        QSignalSpy refusals(&handover, &BuildHandover::refused);
        ReachLimit(handover);
        QVERIFY(refusals.wait(5000));
        QCOMPARE(refusals.first().first().toString(), BuildHandover::RefusedText(11016, reason, LongLimitMs));
        QVERIFY(QTest::qWaitFor([&] { return !IsProcessRunning(pid, build); }, 10000));
        QVERIFY(handover.isRefused(build, 11016));
    }

    // The text says why: the limit in seconds, or that the build ended.
    void refusedTextSaysWhy_data()
    {
        QTest::addColumn<BuildHandover::Refusal>("reason");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("silent") << BuildHandover::Refusal::Silent << BuildHandover::DefaultLimitMs
                                << QStringLiteral("Ny version 11016 startade inte (den meddelade inte inom 60 s att den "
                                                  "var ig\u00E5ng) - programmet forts\u00E4tter med nuvarande version");
        QTest::newRow("exited") << BuildHandover::Refusal::Exited << BuildHandover::DefaultLimitMs
                                << QStringLiteral("Ny version 11016 startade inte (den avslutades innan den meddelade "
                                                  "att den var ig\u00E5ng) - programmet forts\u00E4tter med nuvarande "
                                                  "version");
    }

    void refusedTextSaysWhy()
    {
        QFETCH(BuildHandover::Refusal, reason);
        QFETCH(int, limitMs);
        QFETCH(QString, text);
        QCOMPARE(BuildHandover::RefusedText(11016, reason, limitMs), text);
    }
};

QTEST_GUILESS_MAIN(TestBuildHandover)
#include "test_buildhandover.moc"
