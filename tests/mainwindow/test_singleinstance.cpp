/*
 * Tests SingleInstance, where the first process to take a lock under a name becomes primary and
 * listens on a local socket, and later processes with that name send it requests. The requests are
 * activation or an "up" report from a new build. Each test gives every instance the same fresh
 * QTemporaryDir and a random name, so runs never meet each other's locks or servers. Signals are
 * watched with QSignalSpy, and waitUntil waits up to the given milliseconds for a count to be
 * reached.
 */
#include "platform/SingleInstance.h"

#include "FakeServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace tesk;
using tesk::test::waitUntil;

class TestSingleInstance : public QObject {
    Q_OBJECT

    QString uniqueName() const
    {
        // Id128 gives 32 hex digits with no braces or dashes; the first 12 are enough to keep
        // concurrent runs apart.
        return QStringLiteral("TESK_WVistor_test_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }

private Q_SLOTS:
    void nameCarriesTheUser()
    {
        // Built with a name only, the server name is the name, a dash, then the user name, and the
        // user name must hold no '/'.
        SingleInstance one(QStringLiteral("TESK_WVistor"));
        QVERIFY(one.serverName().startsWith(QStringLiteral("TESK_WVistor-")));
        QVERIFY(one.serverName().endsWith(SingleInstance::userName()));
        QVERIFY(!SingleInstance::userName().contains(QLatin1Char('/')));
    }

    void secondStartActivatesTheFirst()
    {
        QTemporaryDir dir;
        const QString name = uniqueName();
        // The temporary directory is where the lock lives, so both instances given dir.path()
        // contend for one lock.
        SingleInstance first(name, nullptr, dir.path());
        QVERIFY(first.tryAcquire());
        QVERIFY(first.isPrimary());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        SingleInstance second(name, nullptr, dir.path());
        QVERIFY(!second.tryAcquire());
        QVERIFY(!second.isPrimary());
        // activateRunning returns true once it has reached the primary within 2000 ms; the primary
        // then emits activationRequested exactly once.
        QVERIFY(second.activateRunning(2000));
        QVERIFY(waitUntil([&] { return activated.count() == 1; }, 2000));
    }

    // A new build started by an update says it is up to the program that
    // started it (which still holds the lock); that one alone hears it.
    void newBuildReportsUp_data()
    {
        // With false, the lock holder calls reportUp on itself instead of the second instance.
        QTest::addColumn<bool>("fromNewBuild"); // false: the lock holder itself
        QTest::addColumn<int>("reports");
        QTest::newRow("a new build waiting for the lock reports") << true << 1;
        QTest::newRow("the lock holder has nobody to report to") << false << 0;
    }

    void newBuildReportsUp()
    {
        QFETCH(bool, fromNewBuild);
        QFETCH(int, reports);
        QTemporaryDir dir;
        const QString name = uniqueName();
        SingleInstance old(name, nullptr, dir.path());
        QVERIFY(old.tryAcquire());
        QSignalSpy up(&old, &SingleInstance::newBuildUp);
        QSignalSpy activated(&old, &SingleInstance::activationRequested);

        SingleInstance fresh(name, nullptr, dir.path());
        QVERIFY(!fresh.tryAcquire());
        (fromNewBuild ? fresh : old).reportUp();
        (fromNewBuild ? fresh : old).reportUp(); // once is enough
        // When zero reports are expected, this wait would pass at once, so it is skipped and only
        // the final compare counts.
        if (reports > 0)
            QVERIFY(waitUntil([&] { return up.count() == reports; }, 2000));
        // Whatever else might come has come once the other side is heard.
        QVERIFY(fresh.activateRunning(2000));
        QVERIFY(waitUntil([&] { return activated.count() == 1; }, 2000));
        // reportUp was called twice, yet the count is one, not two, for a new build and zero for
        // the holder.
        QCOMPARE(up.count(), reports);
    }

    // The new build hears whether the program that started it hands over:
    // only then may it take over (under systemd, as the main process).
    void newBuildHearsTheAnswer_data()
    {
        // In the rows below, "acknowledged" also fixes which of the two answer signals the new
        // build must see.
        QTest::addColumn<int>("decision"); // -1 no decider, 0 refuses, 1 takes
        QTest::addColumn<bool>("acknowledged");
        QTest::newRow("taken") << 1 << true;
        QTest::newRow("refused (the limit has passed)") << 0 << false;
        QTest::newRow("no decider: every report is taken") << -1 << true;
    }

    void newBuildHearsTheAnswer()
    {
        QFETCH(int, decision);
        QFETCH(bool, acknowledged);
        QTemporaryDir dir;
        const QString name = uniqueName();
        SingleInstance old(name, nullptr, dir.path());
        QVERIFY(old.tryAcquire());
        // For -1 no decider is set, and the row shows that the holder then takes every report.
        if (decision >= 0)
            old.setUpReportDecider([decision] { return decision == 1; });
        QSignalSpy up(&old, &SingleInstance::newBuildUp);

        SingleInstance fresh(name, nullptr, dir.path());
        QVERIFY(!fresh.tryAcquire());
        QSignalSpy acks(&fresh, &SingleInstance::upAcknowledged);
        QSignalSpy refusals(&fresh, &SingleInstance::upRefused);
        QSignalSpy unanswered(&fresh, &SingleInstance::upUnanswered);
        // A refusal must log this warning; an ignored message that never comes fails the test.
        if (!acknowledged)
            QTest::ignoreMessage(QtWarningMsg, "the program that started this build does not hand over to it");
        fresh.reportUp();
        // The wait ends on either answer, so the compares below can tell which one came and that
        // it came alone.
        QVERIFY(waitUntil([&] { return acks.count() + refusals.count() > 0; }, 5000));
        QCOMPARE(up.count(), 1);
        QCOMPARE(acks.count(), acknowledged ? 1 : 0);
        QCOMPARE(refusals.count(), acknowledged ? 0 : 1);
        // upUnanswered is only for a report nobody took, never for a refusal.
        QCOMPARE(unanswered.count(), 0);
    }

    // With nobody to report to (the old program is gone), the build is on
    // its own.
    void upReportWithNobodyListening()
    {
        QTemporaryDir dir;
        const QString name = uniqueName();
        SingleInstance holder(name, nullptr, dir.path());
        QVERIFY(holder.tryAcquire());
        SingleInstance fresh(name, nullptr, dir.path());
        QVERIFY(!fresh.tryAcquire());
        QSignalSpy unanswered(&fresh, &SingleInstance::upUnanswered);
        // The lock is still held, but nobody listens.
        QLocalServer::removeServer(holder.serverName());
        // A pattern is used because the warning carries more text after this phrase.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no running program took the report")));
        fresh.reportUp();
        QVERIFY(waitUntil([&] { return unanswered.count() == 1; }, 5000));
    }

    void activationWithNobodyListeningFails()
    {
        QTemporaryDir dir;
        SingleInstance lonely(uniqueName(), nullptr, dir.path());
        // No instance acquired the lock or listens under this name, so activation fails after the
        // short 200 ms wait.
        QVERIFY(!lonely.activateRunning(200));
    }

    void junkOnTheSocketIsIgnored()
    {
        QTemporaryDir dir;
        const QString name = uniqueName();
        SingleInstance first(name, nullptr, dir.path());
        QVERIFY(first.tryAcquire());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        QLocalSocket junk;
        junk.connectToServer(first.serverName());
        QVERIFY(junk.waitForConnected(2000));
        // 100000 bytes of 'x' form no valid request; the primary must close the connection and
        // emit nothing.
        junk.write(QByteArray(100000, 'x'));
        // flush pushes the bytes out now, since no event loop runs between here and the wait.
        junk.flush();
        QVERIFY(waitUntil([&] { return junk.state() == QLocalSocket::UnconnectedState; }, 2000));
        QCOMPARE(activated.count(), 0);
    }

    void lockIsFreeAfterTheFirstEnds()
    {
        QTemporaryDir dir;
        // The inner block destroys first at its end, which must free the lock for the next
        // instance.
        const QString name = uniqueName();
        {
            SingleInstance first(name, nullptr, dir.path());
            QVERIFY(first.tryAcquire());
        }
        SingleInstance next(name, nullptr, dir.path());
        QVERIFY(next.tryAcquire());
        // The next one answers on the same name.
        QSignalSpy activated(&next, &SingleInstance::activationRequested);
        SingleInstance third(name, nullptr, dir.path());
        QVERIFY(third.activateRunning(2000));
        QVERIFY(waitUntil([&] { return activated.count() == 1; }, 2000));
    }

    // A restart after an update runs beside the old program for a moment and
    // takes the lock over when the old one ends.
    void restartTakesTheLockOver()
    {
        QTemporaryDir dir;
        const QString name = uniqueName();
        // Held by unique_ptr so that old can be destroyed in the middle of the test with reset().
        auto old = std::make_unique<SingleInstance>(name, nullptr, dir.path());
        QVERIFY(old->tryAcquire());

        SingleInstance restarted(name, nullptr, dir.path());
        QVERIFY(!restarted.tryAcquire());
        QSignalSpy acquired(&restarted, &SingleInstance::acquired);
        // While old still holds the lock, acquired has not fired 30 ms after this call.
        restarted.acquireWhenFree(10);
        QTest::qWait(30);
        QCOMPARE(acquired.count(), 0);
        // Destroying old frees the lock; restarted must then acquire it, become primary and answer
        // on the same server name.
        old.reset();
        QVERIFY(waitUntil([&] { return acquired.count() == 1; }, 2000));
        QVERIFY(restarted.isPrimary());

        SingleInstance third(name, nullptr, dir.path());
        QVERIFY(!third.tryAcquire());
        QSignalSpy activated(&restarted, &SingleInstance::activationRequested);
        QVERIFY(third.activateRunning(2000));
        QVERIFY(waitUntil([&] { return activated.count() == 1; }, 2000));
    }
};

// The tests need an event loop but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
