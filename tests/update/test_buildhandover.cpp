// The hand-over to a new build: the program ends only on the new build's
// word that it is up; a build silent past the limit is refused, and the
// refusal (version and file) outlives the program.

#include "common/BuildHandover.h"

#include "UpdateFixture.h"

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
            QCOMPARE(refusals.first().first().toString(), BuildHandover::RefusedText(11016));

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
};

QTEST_GUILESS_MAIN(TestBuildHandover)
#include "test_buildhandover.moc"
