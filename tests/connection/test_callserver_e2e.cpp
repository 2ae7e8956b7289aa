#include "common/ui/WidgetMessages.h"
#include "display/announcer/Announcer.h"

#include "FakeServer.h"
#include "SimulatorProcess.h"
#include "WiredDisplay.h"

#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

using namespace tesk;
using namespace tesk::test;

class TestCallServerEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void reachesConnectedAndGetsTheCallList_data();
    void reachesConnectedAndGetsTheCallList();
    void displayStartedBeforeItsServer();
    void firstListRightAfterTheHandshakeWithAVeryLongSettingsLimit();
    void listPaintedAndAnnouncedWhileSettingsAnswersAreSlow_data();
    void listPaintedAndAnnouncedWhileSettingsAnswersAreSlow();

private:
    QProcess m_server;
    quint16 m_port = 0;
};

void TestCallServerEndToEnd::initTestCase()
{
    // Port 0: the simulator takes a free port on 127.0.0.1 and prints it.
    QString out;
    m_port = StartSimulator(m_server, QStringLiteral(TESK_CALLSERVER_PATH),
                            {"--port", "0", "--listen", "127.0.0.1", "--quiet", "--clinic",
                             QStringLiteral("V\u00E5rdcentralen \u00D6st"), "--server-version", "1.10.4"},
                            &out);
    QVERIFY2(m_port != 0, qPrintable(out));
}

void TestCallServerEndToEnd::cleanupTestCase()
{
    StopSimulator(m_server);
}

void TestCallServerEndToEnd::reachesConnectedAndGetsTheCallList_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("registers itself with three resources, shown by display index")
        << QStringList{"AUTOREGISTER=1", "NAME=Visning E2E", QStringLiteral("PLACE=V\u00E4ntrum"), "COLOR=255",
                       "CALLLIST=3:0:1:1:2:2"}
        << QStringList{QStringLiteral("Dr. Erik Sj\u00F6gren"), QStringLiteral("Dr. \u00C5sa Lindqvist"),
                       QStringLiteral("Sjuksk\u00F6terska Bj\u00F6rn \u00D6berg")};
}

void TestCallServerEndToEnd::reachesConnectedAndGetsTheCallList()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, names);

    WiredDisplay::Options options;
    options.clientName = QStringLiteral("VISNING E2E");
    WiredDisplay d(m_port, arguments, options);
    QString caption;
    connect(&d.dispatcher, &MessageDispatcher::captionChanged, this, [&](const QString& c) { caption = c; });

    d.connection.Start();
    QVERIFY(waitUntil([&] { return d.connection.statusText() == QLatin1String("Ansluten"); }, 10000));
    QCOMPARE(d.connection.lampColour(), ServerConnection::LampGreen);
    QCOMPARE(d.connection.ServerVersion(), QStringLiteral("1.10.4"));
    QVERIFY(waitUntil([&] { return d.model.CallList.size() == size_t(names.size()); }, 10000));
    QStringList got;
    for (const auto& call : d.model.CallList)
        got << call->CallName;
    QCOMPARE(got, names);
    QVERIFY(waitUntil([&] { return !caption.isEmpty(); }, 5000));
    QVERIFY(caption.startsWith(QStringLiteral("TESK Windows Visningsklient - V\u00E5rdcentralen \u00D6st  version: ")));
    QVERIFY(d.log.contains(QStringLiteral("HintPanel(0)"))); // the server's TESKCLIENTDATA arrived
    QCOMPARE(d.identity.OwnClientData.FriendlyName, QStringLiteral("V\u00C4NTRUM"));
    QVERIFY(d.identity.OwnClientData.Lopnr > 0);
    QCOMPARE(d.messages.infos, QStringList());
}

// A power cut: the display's PC boots faster than the server. It asks about
// its server settings, without waiting for an answer, and keeps trying; when
// the server comes up on its port the display connects, and the question
// (never touched here) closes by itself.
void TestCallServerEndToEnd::displayStartedBeforeItsServer()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there now

    WidgetMessages boxes;
    WiredDisplay::Options options;
    options.clientName = QStringLiteral("VISNING E2E");
    options.boxes = &boxes;
    // The retry countdown's seconds are 10 ms here.
    options.clock.tickMs = 10;
    QProcess server;
    {
        WiredDisplay d(port,
                       {"AUTOREGISTER=1", "NAME=Visning E2E", QStringLiteral("PLACE=V\u00E4ntrum"), "COLOR=255",
                        "CALLLIST=3:0:1:1:2:2"},
                       options);
        int attempts = 0;
        connect(&d.connection, &ServerConnection::statusTextChanged, this, [&](const QString& status) {
            if (status == QStringLiteral("Ej ansluten - f\u00F6rs\u00F6ker ansluta..."))
                ++attempts;
        });

        d.connection.Start();
        QVERIFY(waitUntil([&] { return !boxes.presenter().openBoxes().isEmpty(); }));
        const QPointer<QMessageBox> question = boxes.presenter().openBoxes().first();
        QVERIFY2(question->text().endsWith(QStringLiteral("Redigera serverinst\u00E4llningarna?")),
                 qPrintable(question->text()));
        QVERIFY(waitUntil([&] { return attempts >= 3; }, 10000));
        QCOMPARE(boxes.presenter().openBoxes().size(), 1);
        QVERIFY(question->isVisible());
        QVERIFY(!d.connection.HasConnected());

        QString out;
        QCOMPARE(StartSimulator(server, QStringLiteral(TESK_CALLSERVER_PATH),
                                {"--port", QString::number(port), "--listen", "127.0.0.1", "--quiet",
                                 "--server-version", "1.10.4"},
                                &out),
                 port);
        QVERIFY(waitUntil([&] { return d.connection.statusText() == QLatin1String("Ansluten"); }, 10000));
        QVERIFY(waitUntil([&] { return d.model.CallList.size() == 3; }, 10000));
        QVERIFY(boxes.presenter().openBoxes().isEmpty());
        QVERIFY(!question || !question->isVisible());
        QCOMPARE(d.systemRegister.page, SysRegPage::tsServersettings);
        QVERIFY(!d.log.contains(QStringLiteral("ShowModal")));
    }
    StopSimulator(server);
}

namespace {

// The display on the simulator at `port` with the real announcer (its
// sounds recorded), every setting but the address and the name read from
// the server.
struct WallClient {
    QStringList sounds;
    std::function<void()> onSound;
    WiredDisplay d;

    WallClient(quint16 port, int replyTimeoutMs)
        : d(port, {}, options(replyTimeoutMs))
    {
        d.temp.setUser(QStringLiteral("TESK"), QStringLiteral("PlayWindowsSound"), QStringLiteral("-1"));
    }

private:
    WiredDisplay::Options options(int replyTimeoutMs)
    {
        WiredDisplay::Options o;
        o.clientName = QStringLiteral("VISNING SLOW");
        o.replyTimeoutMs = replyTimeoutMs;
        o.announcer = [this](CallListModel& model, SettingsStore& settings) {
            Announcer::Services a;
            a.model = &model;
            a.settings = &settings;
            a.playSound = [this](const QString& alias) {
                sounds << alias;
                if (onSound)
                    onSound();
            };
            return std::make_unique<Announcer>(std::move(a));
        };
        return o;
    }
};

} // namespace

void TestCallServerEndToEnd::firstListRightAfterTheHandshakeWithAVeryLongSettingsLimit()
{
    // A settings read that waited for its answer inside the version
    // handling would hold the first list back for the whole limit.
    WallClient wall(m_port, 60000);
    WiredDisplay& d = wall.d;
    d.connection.Start();
    QVERIFY(waitUntil([&] { return !d.model.CallList.empty(); }, 10000));
    QCOMPARE(d.connection.statusText(), QStringLiteral("Ansluten"));
    QCOMPARE(d.messages.infos, QStringList());
}

void TestCallServerEndToEnd::listPaintedAndAnnouncedWhileSettingsAnswersAreSlow_data()
{
    QTest::addColumn<QStringList>("slowness");
    QTest::newRow("settings answers overtaken") << QStringList{"--ini-delay-ms", "200"};
    // As a real server: the version answer and the list wait behind the
    // settings answers asked for before them; the list is painted and
    // announced as soon as they are through.
    QTest::newRow("every answer in turn") << QStringList{"--ini-delay-ms", "50", "--ini-delay-in-order"};
}

void TestCallServerEndToEnd::listPaintedAndAnnouncedWhileSettingsAnswersAreSlow()
{
    // A server slow to look settings up: the call list is painted and
    // announced as it arrives, while the settings answers are still coming,
    // not after them.
    QFETCH(QStringList, slowness);
    QProcess slow;
    QString out;
    const quint16 port = StartSimulator(slow, QStringLiteral(TESK_CALLSERVER_PATH),
                                        QStringList{"--port", "0", "--listen", "127.0.0.1", "--quiet", "--demo",
                                                    "--demo-interval", "100"}
                                            + slowness,
                                        &out);
    QVERIFY2(port != 0, qPrintable(out));
    {
        WallClient wall(port, 60000);
        WiredDisplay& d = wall.d;
        bool paintedWhileAsking = false;
        int painted = 0;
        bool soundWhileAsking = false;
        wall.onSound = [&] {
            if (wall.sounds.size() == 1)
                soundWhileAsking = d.temp.settings().IsWaitingForServer();
        };
        connect(&d.dispatcher, &MessageDispatcher::boardRepaintRequested, this, [&] {
            if (painted++ == 0 && !d.model.CallList.empty())
                paintedWhileAsking = d.temp.settings().IsWaitingForServer();
        });
        d.connection.Start();
        QVERIFY(waitUntil([&] { return painted > 0; }, 10000));
        QVERIFY(!d.model.CallList.empty());
        QVERIFY(paintedWhileAsking);
        // The first call that comes is heard while the answers still come.
        QVERIFY(waitUntil([&] { return !wall.sounds.isEmpty(); }, 10000));
        QCOMPARE(wall.sounds.first(), QStringLiteral(".default"));
        QVERIFY(soundWhileAsking);
    }
    StopSimulator(slow);
}

QTEST_MAIN(TestCallServerEndToEnd)
#include "test_callserver_e2e.moc"
