// The program as a systemd Type=notify service sees it: a fake NOTIFY_SOCKET
// (a datagram socket that the test reads) receives READY=1, STATUS= and
// WATCHDOG=1, the watchdog fed from the event loop at half its limit and
// never while that loop is blocked.

#include "common/ServiceSupervision.h"
#include "platform/ServiceNotify.h"

#include "FakeNotifySocket.h"
#include "FakeServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

using namespace tesk;
using tesk::test::waitUntil;

namespace {

// The environment that systemd gives a service, for one test.
struct ServiceEnvironment {
    ServiceEnvironment(const QByteArray& socket, const QByteArray& watchdogUsec)
    {
        if (socket.isEmpty())
            qunsetenv("NOTIFY_SOCKET");
        else
            qputenv("NOTIFY_SOCKET", socket);
        if (watchdogUsec.isEmpty())
            qunsetenv("WATCHDOG_USEC");
        else
            qputenv("WATCHDOG_USEC", watchdogUsec);
    }
    ~ServiceEnvironment()
    {
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");
    }
};

using tesk::test::Count;

} // namespace

class TestServiceNotify : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void supervision_data()
    {
        QTest::addColumn<bool>("underSystemd");
        QTest::addColumn<QByteArray>("watchdogUsec");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("watchdog of 200 ms: fed every 100 ms") << true << QByteArray("200000") << 100;
        QTest::newRow("watchdog of 30 s: fed every 15 s") << true << QByteArray("30000000") << 15000;
        QTest::newRow("service without a watchdog") << true << QByteArray() << 0;
        QTest::newRow("malformed watchdog limit: none") << true << QByteArray("soon") << 0;
        QTest::newRow("started by hand: nothing sent") << false << QByteArray("200000") << 100;
    }

    void supervision()
    {
        QFETCH(bool, underSystemd);
        QFETCH(QByteArray, watchdogUsec);
        QFETCH(int, intervalMs);
        tesk::test::FakeNotifySocket manager;
        QVERIFY(manager.isBound());
        ServiceEnvironment env(underSystemd ? manager.path() : QByteArray(), watchdogUsec);

        ServiceSupervision supervision;
        QCOMPARE(supervision.watchdogIntervalMs(), intervalMs);
        QCOMPARE(manager.take(), QList<QByteArray>());

        supervision.setStatus(QStringLiteral("Ej ansluten - f\u00F6rs\u00F6ker ansluta..."));
        supervision.ready();
        supervision.ready(); // once only
        supervision.setStatus(QStringLiteral("Ansluten"));
        supervision.setStatus(QStringLiteral("Ansluten")); // unchanged: not sent again
        const QList<QByteArray> got = manager.take();
        if (!underSystemd) {
            QVERIFY(!ServiceNotify(QByteArrayLiteral("STATUS=x")));
            QCOMPARE(got, QList<QByteArray>());
            return;
        }
        QCOMPARE(Count(got, "READY=1"), 1);
        QCOMPARE(Count(got, "MAINPID=" + QByteArray::number(QCoreApplication::applicationPid())), 1);
        QCOMPARE(Count(got, QStringLiteral("STATUS=Ej ansluten - f\u00F6rs\u00F6ker ansluta...").toUtf8()), 1);
        QCOMPARE(Count(got, "STATUS=Ansluten"), 1);
        // Fed at once when up, so the first limit counts from there.
        QCOMPARE(Count(got, "WATCHDOG=1"), intervalMs > 0 ? 1 : 0);
        // READY before STATUS=Ansluten: in the order they were said.
        QVERIFY(got.indexOf(QByteArrayLiteral("STATUS=Ansluten")) > 0);

        if (intervalMs == 0 || intervalMs > 1000)
            return;
        // The pace: fed again and again from the event loop, never more
        // often than the interval allows.
        QElapsedTimer clock;
        clock.start();
        int fed = 0;
        QList<qint64> fedAtUs;
        QVERIFY(waitUntil(
            [&] {
                for (const auto& r : manager.takeStamped()) {
                    if (r.datagram == "WATCHDOG=1")
                        fedAtUs << r.arrivedUs;
                }
                fed = int(fedAtUs.size());
                return fed >= 4;
            },
            10000));
        QVERIFY2(fed <= clock.elapsed() / intervalMs + 1, qPrintable(QString::number(clock.elapsed())));
        // Nor ever so seldom that systemd's limit passes between two.
        const qint64 limitUs = watchdogUsec.toLongLong();
        for (qsizetype i = 1; i < fedAtUs.size(); ++i) {
            QVERIFY(fedAtUs.at(i) > 0);
            QVERIFY2(fedAtUs.at(i) - fedAtUs.at(i - 1) < limitUs,
                     qPrintable(QStringLiteral("%1 us between two").arg(fedAtUs.at(i) - fedAtUs.at(i - 1))));
        }
    }

    // A blocked event loop feeds nothing: this is what lets systemd restart a
    // frozen display.
    void nothingWhileTheLoopIsBlocked()
    {
        tesk::test::FakeNotifySocket manager;
        QVERIFY(manager.isBound());
        ServiceEnvironment env(manager.path(), "100000");
        ServiceSupervision supervision;
        supervision.ready();
        QCOMPARE(supervision.watchdogIntervalMs(), 50);
        QVERIFY(waitUntil([&] { return Count(manager.take(), "WATCHDOG=1") > 0; }));

        manager.take();
        // Six intervals with the loop stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QCOMPARE(Count(manager.take(), "WATCHDOG=1"), 0);

        // Running again, it feeds again.
        QVERIFY(waitUntil([&] { return Count(manager.take(), "WATCHDOG=1") > 0; }));
    }
};

QTEST_GUILESS_MAIN(TestServiceNotify)
#include "test_servicenotify.moc"
