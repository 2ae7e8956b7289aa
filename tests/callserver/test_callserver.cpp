// The simulator end to end in this process: a real QTcpSocket on 127.0.0.1
// talks to the server the way a display client does.

#include "CallServer.h"
#include "Register.h"
#include "ServerMessages.h"
#include "FakeServer.h"
#include "TempSettings.h"
#include "WireClient.h"

#include "common/VersionInfo.h"
#include "protocol/Codepage.h"
#include "protocol/Commands.h"
#include "protocol/Framing.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tesk;
using namespace tesk::sim;
using tesk::test::FieldOf;
using tesk::test::ParseCurrentList;
using tesk::test::WireClient;

namespace {

// The server with an injected clock, listening on a free loopback port.
struct Harness {
    Register reg;
    // The server reads this time through the lambda below, so a test moves the server's clock by
    // assigning here.
    QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(8, 15, 30));
    QStringList log;
    std::unique_ptr<CallServer> server;

    // With defaultResources false the register starts empty and the test puts in exactly the
    // resources it needs.
    explicit Harness(ServerConfig config = quickConfig(), bool defaultResources = true)
    {
        if (defaultResources)
            reg.loadDefaultResources();
        server = std::make_unique<CallServer>(
            reg, config, [this] { return now; }, [this](const QString& line) { log << line; });
        // Port 0 lets the system pick a free port, read back through port().
        if (!server->listen(QHostAddress(QHostAddress::LocalHost), 0))
            qFatal("cannot listen");
    }

    static ServerConfig quickConfig()
    {
        ServerConfig c;
        // Short gaps keep the tests quick; tests that need room between messages or pieces raise
        // them in their own config.
        c.session.messageGapMs = 1;
        c.update.pieceGapMs = 30;
        return c;
    }

    quint16 port() const { return server->port(); }
};

// Returns null if the connection fails, which is why every caller verifies the pointer.
std::unique_ptr<WireClient> Connect(Harness& h)
{
    auto client = std::make_unique<WireClient>();
    if (!client->connectTo(h.port()))
        return nullptr;
    return client;
}

// Everything asked before a GETKLINIKNAMN is answered before its answer:
// a way to know that something did not come without waiting for a timer.
bool Barrier(WireClient& c)
{
    // Counting first makes the wait for one answer beyond those already received, so an earlier
    // RETKLINIKNAMN cannot satisfy it.
    const int before = c.count(cmd::RETKLINIKNAMN);
    c.send(cmd::GETKLINIKNAMN, {QStringLiteral("¤¤ADMIN¤¤"), QStringLiteral("2")});
    return c.waitForFrames(cmd::RETKLINIKNAMN, before + 1);
}

// Fields from 1 up to count; field 0 holds the opening tag with the command name.
QStringList FieldsOf(const QString& frame, int count)
{
    QStringList fields;
    for (int k = 1; k <= count; ++k)
        fields << FieldOf(frame, k);
    return fields;
}

} // namespace

class TestCallServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storeSendsOnlyWholeValues_data();
    void storeSendsOnlyWholeValues();
    void answers_data();
    void answers();
    void clinicNameIsWindows1252();
    void allCallables();
    void currentListFollowsStation_data();
    void currentListFollowsStation();
    void callerFields();
    void comingConfirmsAndBroadcasts_data();
    void comingConfirmsAndBroadcasts();
    void comingForUnknownCallChangesNothing();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void registrationNumbers();
    void notRegistered_data();
    void notRegistered();
    void registeringAfterErrorSendsList();
    void reconnectAcceptsAndSendsList();
    void newClientDelivered_data();
    void newClientDelivered();
    void newClientRefused_data();
    void newClientRefused();
    void newClientForClientTests_data();
    void newClientForClientTests();
    void longMessagesUseMarkers_data();
    void longMessagesUseMarkers();
    void boundedBuffer_data();
    void boundedBuffer();
    void clientThatStopsReadingIsLetGo();
    void answersKeepRequestOrder();
    void slowSettingsAnswers_data();
    void slowSettingsAnswers();
    void framesSplitOverReads();
    void closedConnectionIsForgotten();
    void everyFrameIsLogged();
    void dropMidMessage_data();
    void dropMidMessage();
    void refusalDropsDisplaysFirst();
};

void TestCallServer::answers_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("version") << cmd::GETSERVERVERSION << QStringList{"HOST_Show", "1"} << cmd::RETSERVERVERSION
                             << QStringList{"1.10.4"};
    QTest::newRow("clinic") << cmd::GETKLINIKNAMN << QStringList{"¤¤ADMIN¤¤", "2"} << cmd::RETKLINIKNAMN
                            << QStringList{"Vårdcentralen Norrby"};
    QTest::newRow("unknown setting is empty") << cmd::GETINITEXT << QStringList{"HOST\\TESK", "ShowMode"}
                                              << cmd::RETINITEXT << QStringList{""};
    QTest::newRow("no station") << cmd::GETSTATIONCALLABLES << QStringList{"HOST_Show"} << cmd::RETSTATIONCALLABLES
                                << QStringList{""};
    QTest::newRow("registration") << cmd::REGISTERUPATEMACHINE
                                  << QStringList{"Väntrum_Show", "1", "Väntrum Öst", "255", "", "-1"}
                                  << cmd::TESKCLIENTDATA << QStringList{"Väntrum_Show", "Väntrum Öst", "255", "1"};
    // A colour that isn't a number comes back as 0, and the client still gets number 1.
    QTest::newRow("registration, colour not a number") << cmd::REGISTERUPATEMACHINE
                                                       << QStringList{"A_Show", "1", "Rum 1", "röd", "", "-1"}
                                                       << cmd::TESKCLIENTDATA << QStringList{"A_Show", "Rum 1", "0", "1"};
}

void TestCallServer::answers()
{
    QFETCH(QString, command);
    QFETCH(QStringList, fields);
    QFETCH(QString, reply);
    QFETCH(QStringList, expected);

    Harness h;
    auto c = Connect(h);
    QVERIFY(c);
    c->send(command, fields);
    QVERIFY(c->waitForFrames(reply, 1));
    const QString frame = c->frames(reply).first();
    QCOMPARE(FieldsOf(frame, int(expected.size())), expected);
    // An empty field past the expected ones shows the answer carries nothing more.
    QCOMPARE(FieldOf(frame, int(expected.size()) + 1), QString()); // nothing more
}

void TestCallServer::clinicNameIsWindows1252()
{
    ServerConfig config = Harness::quickConfig();
    config.clinicName = QStringLiteral("Hälsocentralen Åre");
    Harness h(config);
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::GETKLINIKNAMN, {QStringLiteral("¤¤ADMIN¤¤"), QStringLiteral("2")});
    QVERIFY(c->waitForFrames(cmd::RETKLINIKNAMN, 1));
    // Compared byte for byte: the frame character and the Swedish letters each travel as one
    // Windows-1252 byte.
    QCOMPARE(c->bytes(), QByteArray("\xA4RETKLINIKNAMN:H\xE4lsocentralen \xC5re:RETKLINIKNAMN\xA4"));
}

void TestCallServer::allCallables()
{
    Harness h;
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::GETALLCALLABLES, {QStringLiteral("HOST_Show")});
    QVERIFY(c->waitForFrames(cmd::RETALLCALLABLES, 1));
    const QString frame = c->frames(cmd::RETALLCALLABLES).first();
    const int n = int(h.reg.resources().size());
    // The default register holds seven resources.
    QCOMPARE(n, 7);
    // Each resource takes seven fields: name at 7p+1, number at 7p+2 and the active flag, "T" or
    // "F", at 7p+7.
    for (int p = 0; p < n; ++p) {
        const SimResource& r = h.reg.resources()[p];
        QCOMPARE(FieldOf(frame, 7 * p + 1), r.name);
        QCOMPARE(FieldOf(frame, 7 * p + 2), QString::number(r.number));
        QCOMPARE(FieldOf(frame, 7 * p + 7), r.active ? QStringLiteral("T") : QStringLiteral("F"));
    }
    // Index 6 is the seventh resource; its active flag is "F".
    QCOMPARE(FieldOf(frame, 7 * 6 + 7), QStringLiteral("F")); // the seventh resource is inactive
    QCOMPARE(FieldOf(frame, 7 * n + 1), QString());
}

void TestCallServer::currentListFollowsStation_data()
{
    QTest::addColumn<QString>("post"); // the client's POSTCALLABLESLIST text, or empty for none
    QTest::addColumn<QList<int>>("expected");

    // Without a posted station the list holds the six active resources in number order.
    QTest::newRow("no station: every active resource") << QString() << QList<int>{1, 2, 3, 4, 5, 6};
    // After the name and "1", fields pair a resource number with a position: (3,1), (1,0), (5,2)
    // sort by position to 1, 3, 5.
    QTest::newRow("ordered by position")
        << QStringLiteral("¤POSTCALLABLESLIST:HOST_Show:1:3:1:1:0:5:2:POSTCALLABLESLIST¤") << QList<int>{1, 3, 5};
    // (99,0) names no resource and (7,1) an inactive one, so only (2,2) remains.
    QTest::newRow("unknown and inactive skipped")
        << QStringLiteral("¤POSTCALLABLESLIST:HOST_Show:1:99:0:7:1:2:2:POSTCALLABLESLIST¤") << QList<int>{2};
    QTest::newRow("empty list: every active resource")
        << QStringLiteral("¤POSTCALLABLESLIST:HOST_Show:1:POSTCALLABLESLIST¤") << QList<int>{1, 2, 3, 4, 5, 6};
    // (4,0) and (2,1) give 4 then 2; the empty field before the closing tag adds nothing.
    QTest::newRow("start parameter text with trailing colon")
        << QStringLiteral("¤POSTCALLABLESLIST:HOST_Show:1:4:0:2:1::POSTCALLABLESLIST¤") << QList<int>{4, 2};
    // The station name matches "HOST_Show" regardless of letter case.
    QTest::newRow("name in other letter case")
        << QStringLiteral("¤POSTCALLABLESLIST:host_show:1:6:0:POSTCALLABLESLIST¤") << QList<int>{6};
}

void TestCallServer::currentListFollowsStation()
{
    QFETCH(QString, post);
    QFETCH(QList<int>, expected);

    Harness h;
    auto c = Connect(h);
    QVERIFY(c);
    // Sent raw so the exact text, odd colons included, reaches the server as written.
    if (!post.isEmpty())
        c->sendRaw(ToAnsi(post));
    c->send(cmd::GETCALLLIST, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
    QVERIFY(c->waitForFrames(cmd::CURRENTLIST, 1));
    const auto calls = ParseCurrentList(c->frames(cmd::CURRENTLIST).first());
    QCOMPARE(calls.size(), expected.size());
    for (int i = 0; i < calls.size(); ++i) {
        const SimResource* r = h.reg.findResource(expected[i]);
        QCOMPARE(calls[i].number, expected[i]);
        QCOMPARE(calls[i].name, r->name);
        QCOMPARE(calls[i].colour, qint64(r->colour));
        // ix numbers the listed resources from 1 in the order they are sent.
        QCOMPARE(calls[i].ix, i + 1);
        // The register has no calls here, so every resource is listed without callers.
        QVERIFY(calls[i].callers.isEmpty());
    }

    if (!post.isEmpty()) {
        c->send(cmd::GETSTATIONCALLABLES, {QStringLiteral("HOST_Show")});
        QVERIFY(c->waitForFrames(cmd::RETSTATIONCALLABLES, 1));
        const QString frame = c->frames(cmd::RETSTATIONCALLABLES).first();
        const QList<int> station = h.reg.station(QStringLiteral("HOST_Show"));
        // The station comes back as number then position, positions numbered 0, 1, 2… in the
        // stored order; the trailing-colon row comes back as 4:0:2:1.
        for (int p = 0; p < station.size(); ++p) {
            QCOMPARE(FieldOf(frame, 2 * p + 1), QString::number(station[p]));
            QCOMPARE(FieldOf(frame, 2 * p + 2), QString::number(p));
        }
        QCOMPARE(FieldOf(frame, 2 * int(station.size()) + 1), QString());
    }
}

void TestCallServer::callerFields()
{
    Harness h;
    // addCall returns an optional call number; dereferencing assumes the call was added.
    const int a = *h.reg.addCall(2, QStringLiteral("Väntrum Öst"), 11591935, h.now);
    const int b = *h.reg.addCall(2, QStringLiteral("Rum 3"), 255, h.now.addSecs(60));
    // Confirmed 90 s after h.now, at 08:17:00, so the confirmation fields fill in.
    QVERIFY(h.reg.confirmCall(2, b, QStringLiteral("Expeditionen"), h.now.addSecs(90)));

    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::GETCALLLIST, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
    QVERIFY(c->waitForFrames(cmd::CURRENTLIST, 1));
    const auto calls = ParseCurrentList(c->frames(cmd::CURRENTLIST).first());
    // All six active resources are listed; calls[1] is resource 2, which holds both calls.
    QCOMPARE(calls.size(), 6);
    QCOMPARE(calls[1].callers.size(), 2);
    // A caller's seven fields: name, call number, call time, colour, confirmation number,
    // confirmation time and confirmer. An unconfirmed call has "0" and two empty fields.
    QCOMPARE(calls[1].callers[0], (QStringList{"Väntrum Öst", QString::number(a), "2024-03-05 08:15:30", "11591935",
                                               "0", "", ""}));
    QCOMPARE(calls[1].callers[1], (QStringList{"Rum 3", QString::number(b), "2024-03-05 08:16:30", "255", "1",
                                               "2024-03-05 08:17:00", "Expeditionen"}));
    QVERIFY(calls[0].callers.isEmpty());
    QVERIFY(calls[2].callers.isEmpty());
}

void TestCallServer::comingConfirmsAndBroadcasts_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("expectedName");

    QTest::newRow("registered client: its place") << true << QStringLiteral("Expedition Syd");
    QTest::newRow("unregistered client: its name") << false << QStringLiteral("EXP_Show");
}

void TestCallServer::comingConfirmsAndBroadcasts()
{
    QFETCH(bool, registered);
    QFETCH(QString, expectedName);

    Harness h;
    const int lopnr = *h.reg.addCall(3, QStringLiteral("Rum 3"), 255, h.now);
    auto confirmer = Connect(h);
    auto other = Connect(h);
    QVERIFY(confirmer && other);
    // A registered confirmer is named by its place; otherwise the server uses the client name from
    // its GETCALLLIST.
    if (registered) {
        confirmer->send(cmd::REGISTERUPATEMACHINE,
                        {"EXP_Show", "1", "Expedition Syd", "65280", "", "-1"});
        QVERIFY(confirmer->waitForFrames(cmd::TESKCLIENTDATA, 1));
    }
    confirmer->send(cmd::GETCALLLIST, {QStringLiteral("EXP_Show"), QStringLiteral("1")});
    // The other client asks for a list too, which makes it a display that receives the broadcast.
    other->send(cmd::GETCALLLIST, {QStringLiteral("VANT_Show"), QStringLiteral("1")});
    QVERIFY(confirmer->waitForFrames(cmd::CURRENTLIST, 1));
    QVERIFY(other->waitForFrames(cmd::CURRENTLIST, 1));

    // 08:15:30 plus 125 s gives the 08:17:35 confirmation time checked below.
    h.now = h.now.addSecs(125);
    confirmer->send(cmd::COMING, {QStringLiteral("3"), QString::number(lopnr)});
    // The confirmer and the other display each get a second list from the one COMING.
    for (WireClient* c : {confirmer.get(), other.get()}) {
        QVERIFY(c->waitForFrames(cmd::CURRENTLIST, 2));
        const auto calls = ParseCurrentList(c->frames(cmd::CURRENTLIST).at(1));
        // calls.at(2) is resource 3, the third of the six active ones.
        QCOMPARE(calls.at(2).number, 3);
        const QStringList caller = calls.at(2).callers.at(0);
        QVERIFY(caller.at(4).toInt() > 0);
        QCOMPARE(caller.at(5), QStringLiteral("2024-03-05 08:17:35"));
        QCOMPARE(caller.at(6), expectedName);
    }
}

void TestCallServer::comingForUnknownCallChangesNothing()
{
    Harness h;
    h.reg.addCall(3, QStringLiteral("Rum 3"), 255, h.now);
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::GETCALLLIST, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
    QVERIFY(c->waitForFrames(cmd::CURRENTLIST, 1));
    c->send(cmd::COMING, {QStringLiteral("3"), QStringLiteral("999")});
    c->send(cmd::COMING, {QStringLiteral("x"), QStringLiteral("y")});
    // Once the barrier is answered, both COMING frames have been handled. The single list and the
    // absent error mark show they changed nothing, the non-numeric one included.
    QVERIFY(Barrier(*c));
    QCOMPARE(c->count(cmd::CURRENTLIST), 1);
    QVERIFY(!c->text().contains(cmd::ErrorMark));
}

void TestCallServer::settingsRoundTrip_data()
{
    QTest::addColumn<QString>("setScope");
    QTest::addColumn<QString>("setKey");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("getScope");
    QTest::addColumn<QString>("getKey");
    QTest::addColumn<QString>("expected");

    // "HOST\\TESK" writes the machine's copy and "TESK" the shared one; reading the shared copy is
    // asked as "\\TESK".
    QTest::newRow("machine copy") << "HOST\\TESK" << "ShowMode" << "2" << "HOST\\TESK" << "ShowMode" << "2";
    QTest::newRow("machine copy is not shared") << "HOST\\TESK" << "ShowMode" << "2" << "\\TESK" << "ShowMode" << "";
    QTest::newRow("other machine") << "HOST\\TESK" << "ShowMode" << "2" << "OTHER\\TESK" << "ShowMode" << "";
    QTest::newRow("shared copy") << "TESK" << "ShowMode" << "3" << "\\TESK" << "ShowMode" << "3";
    QTest::newRow("shared is not the machine's") << "TESK" << "ShowMode" << "3" << "HOST\\TESK" << "ShowMode" << "";
    QTest::newRow("letter case ignored") << "host\\tesk" << "showmode" << "1" << "HOST\\TESK" << "ShowMode" << "1";
    QTest::newRow("Swedish value") << "HOST\\TESK" << "CallPrefix" << "Väntrum Öst" << "HOST\\TESK" << "CallPrefix"
                                   << "Väntrum Öst";
    QTest::newRow("other key") << "HOST\\TESK" << "ShowMode" << "2" << "HOST\\TESK" << "Visibility" << "";
}

void TestCallServer::settingsRoundTrip()
{
    QFETCH(QString, setScope);
    QFETCH(QString, setKey);
    QFETCH(QString, value);
    QFETCH(QString, getScope);
    QFETCH(QString, getKey);
    QFETCH(QString, expected);

    Harness h;
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::SETINITEXT, {setScope, setKey, value});
    c->send(cmd::GETINITEXT, {getScope, getKey});
    QVERIFY(c->waitForFrames(cmd::RETINITEXT, 1));
    // Only one RETINITEXT arrives for the two requests, because setting a value sends no answer.
    QCOMPARE(c->frames(cmd::RETINITEXT).size(), 1); // SETINITEXT has no answer
    QCOMPARE(FieldOf(c->frames(cmd::RETINITEXT).first(), 1), expected);
}

void TestCallServer::registrationNumbers()
{
    Harness h;
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::REGISTERUPATEMACHINE, {"A_Show", "1", "Rum 1", "255", "", "-1"});
    c->send(cmd::REGISTERUPATEMACHINE, {"B_Show", "1", "Rum 2", "65280", "", "-1"});
    // A number of -1 registers a new client and gets the next free number (1, then 2). Passing 1
    // with the name in another case updates client 1's place and colour.
    c->send(cmd::REGISTERUPATEMACHINE, {"a_show", "1", "Rum 1 nytt", "16711680", "", "1"});
    QVERIFY(c->waitForFrames(cmd::TESKCLIENTDATA, 3));
    const QStringList frames = c->frames(cmd::TESKCLIENTDATA);
    QCOMPARE(FieldsOf(frames[0], 4), (QStringList{"A_Show", "Rum 1", "255", "1"}));
    QCOMPARE(FieldsOf(frames[1], 4), (QStringList{"B_Show", "Rum 2", "65280", "2"}));
    QCOMPARE(FieldsOf(frames[2], 4), (QStringList{"a_show", "Rum 1 nytt", "16711680", "1"}));
}

void TestCallServer::notRegistered_data()
{
    QTest::addColumn<bool>("require");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("registeredBefore");
    QTest::addColumn<bool>("expectError");

    QTest::newRow("not required") << false << cmd::GETCALLLIST << false << false;
    QTest::newRow("required, unknown, call list") << true << cmd::GETCALLLIST << false << true;
    QTest::newRow("required, unknown, reconnect") << true << cmd::RECONNECT << false << true;
    QTest::newRow("required, registered earlier") << true << cmd::GETCALLLIST << true << false;
}

void TestCallServer::notRegistered()
{
    QFETCH(bool, require);
    QFETCH(QString, request);
    QFETCH(bool, registeredBefore);
    QFETCH(bool, expectError);

    ServerConfig config = Harness::quickConfig();
    config.requireRegistration = require;
    Harness h(config);
    // Writing into the register directly stands for a registration made before this connection.
    if (registeredBefore)
        h.reg.registerClient(QStringLiteral("HOST_Show"), QStringLiteral("Rum 1"), 255);
    auto c = Connect(h);
    QVERIFY(c);
    c->send(request, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
    // After the barrier, every answer to the request has arrived, so the error and list counts are
    // final.
    QVERIFY(Barrier(*c));
    QCOMPARE(c->text().contains(cmd::NotRegisteredError), expectError);
    QCOMPARE(c->count(cmd::CURRENTLIST), expectError ? 0 : 1);

    // A change meanwhile reaches only registered displays.
    h.reg.addCall(1, QStringLiteral("Rum 2"), 0, h.now);
    // Broadcasts skip the client refused earlier: it gets no list and no second error.
    h.server->broadcastCallLists();
    QVERIFY(Barrier(*c));
    QCOMPARE(c->count(cmd::CURRENTLIST), expectError ? 0 : 2);
    QCOMPARE(c->text().count(cmd::NotRegisteredError), expectError ? 1 : 0);
}

void TestCallServer::registeringAfterErrorSendsList()
{
    ServerConfig config = Harness::quickConfig();
    config.requireRegistration = true;
    Harness h(config);
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::GETCALLLIST, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
    QVERIFY(c->waitFor([&] { return c->text().contains(cmd::NotRegisteredError); }));
    c->send(cmd::REGISTERUPATEMACHINE, {"HOST_Show", "1", "Väntrum", "255", "", "-1"});
    QVERIFY(c->waitForFrames(cmd::CURRENTLIST, 1));
    const QString t = c->text();
    // The client data answer precedes the list that the registration releases.
    QVERIFY(t.indexOf(OpeningTag(cmd::TESKCLIENTDATA)) < t.indexOf(OpeningTag(cmd::CURRENTLIST)));
}

void TestCallServer::reconnectAcceptsAndSendsList()
{
    Harness h;
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::RECONNECT, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
    QVERIFY(c->waitForFrames(cmd::CURRENTLIST, 1));
    // RECONNECT makes the connection a display, like GETCALLLIST, and gets no version answer.
    QCOMPARE(h.server->displayCount(), 1);
    QVERIFY(Barrier(*c));
    QCOMPARE(c->count(cmd::RETSERVERVERSION), 0);
}

namespace {

// The display's reader of the update connection, over the reads as they
// came: a transfer starts with a read holding the start marker and the
// opening tag but no end marker, and ends with the read holding the end marker.
std::optional<QByteArray> ReadTransfer(const QList<QByteArray>& reads)
{
    const QByteArray start = "#DATASTART#";
    const QByteArray end = "#DATAEND#";
    const QByteArray open = "\xA4RETNEWCLIENT:";
    const QByteArray close = ":RETNEWCLIENT\xA4";
    bool assembling = false;
    QByteArray file;
    for (QByteArray chunk : reads) {
        if (chunk.contains(start)) {
            // A read with the start marker that also holds the end marker, or lacks the opening
            // tag, yields no file.
            if (chunk.contains(end) || !chunk.contains(open))
                return std::nullopt; // treated as text: no file
            chunk.remove(chunk.indexOf(start), start.size());
            chunk.remove(chunk.indexOf(open), open.size());
            file = chunk;
            assembling = true;
        } else if (assembling) {
            if (chunk.contains(end)) {
                chunk.remove(chunk.indexOf(end), 11);
                // The closing tag is looked for only in the read that holds the end marker.
                if (chunk.contains(close))
                    chunk.remove(chunk.indexOf(close), close.size());
                return file + chunk;
            }
            file += chunk;
        }
    }
    return std::nullopt;
}

} // namespace

void TestCallServer::newClientDelivered_data()
{
    QTest::addColumn<int>("size");
    // 512 and 513 lie on either side of the first piece's size, as the row names have it.
    QTest::newRow("one byte") << 1;
    QTest::newRow("first piece exactly") << 512;
    QTest::newRow("first piece and one") << 513;
    QTest::newRow("a program") << 300000;
}

void TestCallServer::newClientDelivered()
{
    QFETCH(int, size);

    QTemporaryDir builds;
    QVERIFY(builds.isValid());
    QByteArray program(size, Qt::Uninitialized);
    // Seeded with the size, each row's random bytes are the same on every run.
    QRandomGenerator random(size);
    for (char& b : program)
        b = char(random.bounded(256));
    program[0] = '\xA4'; // the frame byte in the file must not matter
    QFile file(builds.filePath(QStringLiteral("TESKVistor")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(program);
    file.close();

    ServerConfig config = Harness::quickConfig();
    config.update.buildsDir = builds.path();
    // A 100 ms gap between pieces lets the client take each piece as a separate read.
    config.update.pieceGapMs = 100; // room for a busy machine to read each piece on its own
    Harness h(config);
    auto c = Connect(h);
    QVERIFY(c);
    // As the update check sends them: both at once.
    c->sendRaw(ToAnsi(ComposeFrame(cmd::GETSERVERVERSION, {"HOST_Show", "1"})
                      + ComposeFrame(cmd::GETNEWCLIENT, {"TESKVistor", "HOST_Show", "1"})));
    QVERIFY(c->waitFor([&] { return c->bytes().endsWith("#DATAEND#"); }));

    const QByteArray version = ToAnsi(ComposeFrame(cmd::RETSERVERVERSION, {"1.10.4"}));
    // The program arrives as raw bytes between the tag and the closing tag, with nothing encoded
    // or escaped.
    QCOMPARE(c->bytes(), version + "#DATASTART#\xA4RETNEWCLIENT:" + program + ":RETNEWCLIENT\xA4#DATAEND#");
    const std::optional<QByteArray> received = ReadTransfer(c->reads());
    QVERIFY(received);
    QCOMPARE(received->size(), program.size());
    QVERIFY(*received == program);
    // A connection that only fetches an update isn't counted as a display.
    QCOMPARE(h.server->displayCount(), 0); // an update connection gets no call lists
}

void TestCallServer::newClientRefused_data()
{
    QTest::addColumn<bool>("withBuilds");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content"); // written as "TESKVistor"

    QTest::newRow("no builds folder") << false << "TESKVistor" << QByteArray("program");
    QTest::newRow("missing file") << true << "Annan" << QByteArray("program");
    QTest::newRow("parent folder") << true << "../TESKVistor" << QByteArray("program");
    QTest::newRow("sub folder") << true << "sub/TESKVistor" << QByteArray("program");
    QTest::newRow("Windows path") << true << "C\\TESKVistor" << QByteArray("program");
    QTest::newRow("empty name") << true << "" << QByteArray("program");
    QTest::newRow("empty file") << true << "TESKVistor" << QByteArray();
    QTest::newRow("end marker inside") << true << "TESKVistor" << QByteArray("abc#DATAEND#def");
    QTest::newRow("start marker inside") << true << "TESKVistor" << QByteArray("abc#DATASTART#def");
}

void TestCallServer::newClientRefused()
{
    QFETCH(bool, withBuilds);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);

    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("builds/sub")));
    const QString buildsDir = root.filePath(QStringLiteral("builds"));
    // Three files: one above the builds folder, one in its sub folder and one in it. Only
    // builds/TESKVistor gets the row's content; the others hold "secret", so reaching outside the
    // folder would show that word in the bytes.
    for (const QString& path : {root.filePath("TESKVistor"), buildsDir + "/sub/TESKVistor", buildsDir + "/TESKVistor"}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(path.endsWith(QLatin1String("builds/TESKVistor")) ? content : QByteArray("secret"));
    }

    ServerConfig config = Harness::quickConfig();
    if (withBuilds)
        config.update.buildsDir = buildsDir;
    Harness h(config);
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::GETNEWCLIENT, {fileName, "HOST_Show", "1"});
    // Refusals come back as a text line starting "ERROR: " and are never the not-registered error.
    QVERIFY(c->waitFor([&] { return c->text().contains(cmd::ErrorMark); }));
    QVERIFY(c->text().startsWith(QStringLiteral("ERROR: ")));
    QVERIFY(!c->text().contains(cmd::NotRegisteredError));
    QVERIFY(Barrier(*c));
    QVERIFY(!c->bytes().contains("RETNEWCLIENT"));
    QVERIFY(!c->bytes().contains("secret"));
}

void TestCallServer::newClientForClientTests_data()
{
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<QString>("servedVersion");
    // With truncate the server sends half the file and then closes the connection.
    QTest::newRow("cut short, then closed") << true << QString();
    QTest::newRow("read as another version") << false << QStringLiteral("0.9.0.0");
    QTest::newRow("both") << true << QStringLiteral("0.9.0.0");
}

void TestCallServer::newClientForClientTests()
{
    QFETCH(bool, truncate);
    QFETCH(QString, servedVersion);

    QTemporaryDir builds;
    QVERIFY(builds.isValid());
    // The record lies in the first half, which a cut-short transfer still carries.
    const QByteArray program = QByteArray(1000, 'p') + ComposeVersionRecord(QStringLiteral("1.12.0.0"),
                                                                            QStringLiteral("1.12.0.0"))
        + QByteArray(5000, 'q');
    QFile file(builds.filePath(QStringLiteral("TESKVistor")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(program);
    file.close();

    ServerConfig config = Harness::quickConfig();
    config.update.buildsDir = builds.path();
    config.update.truncate = truncate;
    config.update.servedVersion = servedVersion;
    Harness h(config);
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::GETNEWCLIENT, {"TESKVistor", "HOST_Show", "1"});

    QByteArray served = program;
    if (!servedVersion.isEmpty())
        served.prepend(ComposeVersionRecord(servedVersion, servedVersion));
    const QByteArray head = "#DATASTART#\xA4RETNEWCLIENT:";
    if (truncate) {
        QVERIFY(c->waitFor([&] { return c->disconnected(); }));
        // Half of the served bytes by integer division, with no closing tag or end marker after
        // them.
        QCOMPARE(c->bytes(), head + served.left(served.size() / 2));
    } else {
        QVERIFY(c->waitFor([&] { return c->bytes().endsWith("#DATAEND#"); }));
        QCOMPARE(c->bytes(), head + served + ":RETNEWCLIENT\xA4#DATAEND#");
    }

    QFile received(builds.filePath(QStringLiteral("received")));
    QVERIFY(received.open(QIODevice::WriteOnly));
    // Everything after the head goes to disk so TCEVersionInfo can read the version from a real
    // file.
    received.write(c->bytes().mid(head.size()));
    received.close();
    TCEVersionInfo info;
    info.GetInfo(received.fileName());
    QCOMPARE(info.ProductVersion(), servedVersion.isEmpty() ? QStringLiteral("1.12.0.0") : servedVersion);
}

void TestCallServer::longMessagesUseMarkers_data()
{
    QTest::addColumn<int>("resources");
    QTest::addColumn<bool>("bracketed");
    // Three resources fit a plain frame; 60 and 3000 make the list long enough to go between
    // markers.
    QTest::newRow("short list") << 3 << false;
    QTest::newRow("long list") << 60 << true;
    QTest::newRow("very long list") << 3000 << true;
}

void TestCallServer::longMessagesUseMarkers()
{
    QFETCH(int, resources);
    QFETCH(bool, bracketed);

    // Without the default resources, the list holds exactly `resources` resources, each with one
    // call.
    Harness h(Harness::quickConfig(), false);
    for (int i = 1; i <= resources; ++i) {
        h.reg.putResource(i, QStringLiteral("Sjuksköterska nummer %1").arg(i), TColor(i), true);
        h.reg.addCall(i, QStringLiteral("Väntrum Öst"), 255, h.now);
    }
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::GETCALLLIST, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
    // Waits for the ending that belongs to the expected form, marker or closing tag.
    QVERIFY(c->waitFor([&] { return c->bytes().endsWith(bracketed ? "#DATAEND#" : "CURRENTLIST\xA4"); }));
    const QByteArray bytes = c->bytes();
    QCOMPARE(bytes.startsWith("#DATASTART#\xA4" "CURRENTLIST:"), bracketed);
    QCOMPARE(bytes.endsWith(":CURRENTLIST\xA4#DATAEND#"), bracketed);
    QCOMPARE(bytes.count("#DATASTART#"), bracketed ? 1 : 0);
    const auto calls = ParseCurrentList(c->frames(cmd::CURRENTLIST).first());
    QCOMPARE(calls.size(), resources);
    QCOMPARE(calls.last().callers.size(), 1);
}

void TestCallServer::boundedBuffer_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("dropped");

    // With 64 KiB pieces, 17 come to 1088 KiB, just over 1 MiB, and 15 to 960 KiB, under it. 32
    // pieces of stray text make 2 MiB, as do 35 whole frames of about 60 KB.
    const QByteArray fill(64 * 1024, 'x');
    QTest::newRow("unclosed frame over 1 MiB") << QByteArray("\xA4SETINITEXT:") << fill << 17 << true;
    QTest::newRow("unknown command over 1 MiB") << QByteArray("\xA4" "FOO:") << fill << 17 << true;
    QTest::newRow("unclosed frame under 1 MiB") << QByteArray("\xA4SETINITEXT:") << fill << 15 << false;
    QTest::newRow("2 MiB of stray text") << QByteArray() << QByteArray(64 * 1024, 'y') << 32 << false;
    QTest::newRow("2 MiB of whole frames")
        << QByteArray() << QByteArray("\xA4SETINITEXT:HOST\\TESK:ShowMode:") + QByteArray(60000, '1') + ":SETINITEXT\xA4"
        << 35 << false;
}

void TestCallServer::boundedBuffer()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, piece);
    QFETCH(int, repeat);
    QFETCH(bool, dropped);

    Harness h;
    auto c = Connect(h);
    QVERIFY(c);
    c->sendRaw(prefix);
    for (int i = 0; i < repeat; ++i)
        c->sendRaw(piece);
    if (dropped) {
        QVERIFY(c->waitFor([&] { return c->disconnected(); }, 10000));
        // The server logs, in Swedish, that it dropped a client holding no whole frame.
        QVERIFY(h.log.join('\n').contains(QStringLiteral("utan en hel ram")));
        QVERIFY(c->waitFor([&] { return h.server->sessionCount() == 0; }));
    } else {
        // Still served: an unclosed frame gives way to the next known one.
        c->send(cmd::GETSERVERVERSION, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
        QVERIFY(c->waitForFrames(cmd::RETSERVERVERSION, 1, 10000));
        QVERIFY(!c->disconnected());
    }
}

void TestCallServer::clientThatStopsReadingIsLetGo()
{
    ServerConfig config = Harness::quickConfig();
    // The server holds at most five queued messages for a client before letting it go.
    config.session.maxQueuedMessages = 5;
    Harness h(config, false);
    for (int i = 1; i <= 3000; ++i)
        h.reg.putResource(i, QStringLiteral("Sjuksköterska nummer %1").arg(i), TColor(i), true);
    QTcpSocket stuck;
    // A one-byte read buffer lets the socket stop taking data, so the server's messages pile up.
    stuck.setReadBufferSize(1); // takes one byte and then nothing more
    stuck.connectToHost(QHostAddress(QHostAddress::LocalHost), h.port());
    QVERIFY(stuck.waitForConnected(5000));
    stuck.write(ToAnsi(ComposeFrame(cmd::GETCALLLIST, {"HOST_Show", "1"})));
    QVERIFY(tesk::test::waitUntil([&] { return h.server->displayCount() == 1; }));
    // Broadcasts repeat until the session goes, up to 200 times, with a 1 ms wait between them.
    for (int i = 0; i < 200 && h.server->sessionCount() > 0; ++i) {
        h.server->broadcastCallLists();
        QTest::qWait(1);
    }
    QVERIFY(tesk::test::waitUntil([&] { return h.server->sessionCount() == 0; }));
    QVERIFY(h.log.join('\n').contains(QStringLiteral("läser inte det servern skickar")));
}

void TestCallServer::answersKeepRequestOrder()
{
    Harness h;
    // The station holds resource 2 at position 0 and resource 1 at position 1.
    h.reg.setStation(QStringLiteral("HOST_Show"), {{2, 0}, {1, 1}});
    auto c = Connect(h);
    QVERIFY(c);
    c->sendRaw(ToAnsi(ComposeFrame(cmd::GETALLCALLABLES, {"HOST_Show"})
                      + ComposeFrame(cmd::GETSTATIONCALLABLES, {"HOST_Show"})));
    QVERIFY(c->waitForFrames(cmd::RETSTATIONCALLABLES, 1));
    QVERIFY(c->waitForFrames(cmd::RETALLCALLABLES, 1));
    const QString t = c->text();
    // Both requests came in one write, and the answer to the first precedes the second in the
    // text.
    QVERIFY(t.indexOf(OpeningTag(cmd::RETALLCALLABLES)) < t.indexOf(OpeningTag(cmd::RETSTATIONCALLABLES)));
}

void TestCallServer::slowSettingsAnswers_data()
{
    QTest::addColumn<bool>("inOrder");
    QTest::addColumn<QStringList>("order"); // of the answers
    // Without order, both settings answers are held back and arrive after the others; in order,
    // each answer keeps its request's place.
    QTest::newRow("settings answers wait alone")
        << false << QStringList{cmd::RETSERVERVERSION, cmd::RETKLINIKNAMN, cmd::RETINITEXT, cmd::RETINITEXT};
    QTest::newRow("in order, as a real server")
        << true << QStringList{cmd::RETINITEXT, cmd::RETSERVERVERSION, cmd::RETINITEXT, cmd::RETKLINIKNAMN};
}

// Two settings reads, each with a request behind it, in one write.
void TestCallServer::slowSettingsAnswers()
{
    QFETCH(bool, inOrder);
    QFETCH(QStringList, order);
    ServerConfig config = Harness::quickConfig();
    // Each settings answer is delayed by 40 ms.
    config.iniDelayMs = 40;
    config.iniDelayInOrder = inOrder;
    Harness h(config);
    auto c = Connect(h);
    QVERIFY(c);
    c->sendRaw(ToAnsi(ComposeFrame(cmd::GETINITEXT, {"HOST", "RepeatSayInfo"})
                      + ComposeFrame(cmd::GETSERVERVERSION, {"HOST_Show", "1"})
                      + ComposeFrame(cmd::GETINITEXT, {"HOST", "ShowMode"})
                      + ComposeFrame(cmd::GETKLINIKNAMN, {"¤¤ADMIN¤¤", "2"})));
    QVERIFY(c->waitFor([&] { return c->count(cmd::RETINITEXT) == 2 && c->count(cmd::RETKLINIKNAMN) == 1; }));
    QStringList seen;
    const QString t = c->text();
    // Each "¤RET" starts an answer; the command name runs from after the frame character up to the
    // next colon.
    for (qsizetype at = t.indexOf(QStringLiteral("\u00A4RET")); at >= 0; at = t.indexOf(QStringLiteral("\u00A4RET"), at + 1))
        seen << t.mid(at + 1, t.indexOf(QLatin1Char(':'), at) - at - 1);
    QCOMPARE(seen, order);
}

void TestCallServer::framesSplitOverReads()
{
    Harness h;
    auto c = Connect(h);
    QVERIFY(c);
    const QByteArray frames = ToAnsi(ComposeFrame(cmd::GETSERVERVERSION, {"HOST_Show", "1"})
                                     + ComposeFrame(cmd::GETKLINIKNAMN, {"¤¤ADMIN¤¤", "2"}));
    // One byte per write, flushed with an event-loop turn between, so the server gets both frames
    // split over many reads.
    for (char b : frames) {
        c->sendRaw(QByteArray(1, b));
        c->socket().flush();
        QTest::qWait(0);
    }
    QVERIFY(c->waitForFrames(cmd::RETKLINIKNAMN, 1));
    QCOMPARE(c->count(cmd::RETSERVERVERSION), 1);
}

void TestCallServer::closedConnectionIsForgotten()
{
    Harness h;
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::GETCALLLIST, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
    QVERIFY(c->waitForFrames(cmd::CURRENTLIST, 1));
    QCOMPARE(h.server->displayCount(), 1);
    c->socket().disconnectFromHost();
    // The session count dropping to zero shows the server noticed the close.
    QVERIFY(c->waitFor([&] { return h.server->sessionCount() == 0; }));
    h.reg.addCall(1, QStringLiteral("Rum 1"), 0, h.now);
    // With no session left, the broadcast has no one to send to.
    h.server->broadcastCallLists(); // nobody left to tell: no crash
}

void TestCallServer::everyFrameIsLogged()
{
    Harness h;
    auto c = Connect(h);
    QVERIFY(c);
    // "HÖST" checks that a non-ASCII client name is logged as decoded text.
    c->send(cmd::GETSERVERVERSION, {QStringLiteral("HÖST_Show"), QStringLiteral("1")});
    c->send(QStringLiteral("NOSUCHCOMMAND"), {QStringLiteral("x")});
    QVERIFY(Barrier(*c));
    const QString log = h.log.join('\n');
    // Each received frame is logged with a "<- " prefix, even when its command is unknown.
    QVERIFY(log.contains(QStringLiteral("<- ¤GETSERVERVERSION:HÖST_Show:1:GETSERVERVERSION¤")));
    QVERIFY(log.contains(QStringLiteral("<- ¤NOSUCHCOMMAND:x:NOSUCHCOMMAND¤")));
    QVERIFY(log.contains(QStringLiteral("okänt kommando NOSUCHCOMMAND")));
}

void TestCallServer::dropMidMessage_data()
{
    QTest::addColumn<int>("messageGapMs");
    QTest::addColumn<int>("queuedLists");
    QTest::newRow("nothing queued") << 1 << 0;
    // The cut still comes, after them, when lists wait their turn.
    QTest::newRow("lists waiting for their gap") << 300 << 2;
}

void TestCallServer::dropMidMessage()
{
    QFETCH(int, messageGapMs);
    QFETCH(int, queuedLists);

    ServerConfig config = Harness::quickConfig();
    config.session.messageGapMs = messageGapMs;
    Harness h(config);
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::GETCALLLIST, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
    QVERIFY(c->waitForFrames(cmd::CURRENTLIST, 1));
    // Clearing drops the first list, so counts and positions refer only to what follows.
    c->clear();
    for (int i = 0; i < queuedLists; ++i)
        h.server->broadcastCallLists();
    h.server->dropDisplays(true);
    QVERIFY(c->waitFor([&] { return c->disconnected(); }));

    // The queued lists arrive whole before the cut message.
    QCOMPARE(c->count(cmd::CURRENTLIST), queuedLists);
    const QByteArray bytes = c->bytes();
    const qsizetype start = bytes.indexOf("#DATASTART#");
    QVERIFY(start >= 0);
    const QByteArray cut = bytes.mid(start);
    QVERIFY(cut.startsWith("#DATASTART#\xA4" "CURRENTLIST:"));
    // The cut runs from the start marker to the end of the data and is exactly kCutMessageBytes
    // long.
    QCOMPARE(cut.size(), CallServer::kCutMessageBytes);
    QVERIFY(!cut.contains("#DATAEND#"));
    QVERIFY(!cut.contains(":CURRENTLIST\xA4"));
    // Not one read that a reader could take whole: the cut spans several.
    qsizetype at = 0;
    int readsOfCut = 0;
    // Counts the reads holding any byte at or after the start marker.
    for (const QByteArray& read : c->reads()) {
        if (at + read.size() > start)
            ++readsOfCut;
        at += read.size();
    }
    QVERIFY2(readsOfCut > 1, qPrintable(QString::number(readsOfCut)));
}

void TestCallServer::refusalDropsDisplaysFirst()
{
    Harness h;
    auto c = Connect(h);
    QVERIFY(c);
    c->send(cmd::GETCALLLIST, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
    QVERIFY(c->waitForFrames(cmd::CURRENTLIST, 1));

    const quint16 port = h.port();
    // Refusing for 500 ms first disconnects the display already attached.
    h.server->refuseConnectionsFor(500);
    QVERIFY(c->waitFor([&] { return c->disconnected(); }));
    // The display's retry meets the refusal ...
    QTcpSocket retry;
    retry.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // The retry ends unconnected with the connection refused error.
    QVERIFY(tesk::test::waitUntil([&] { return retry.state() == QAbstractSocket::UnconnectedState; }));
    QCOMPARE(retry.error(), QAbstractSocket::ConnectionRefusedError);
    // ... and a later one gets through.
    QVERIFY(tesk::test::waitUntil([&] { return h.log.contains(QStringLiteral("tar emot anslutningar igen")); }));
    WireClient again;
    QVERIFY(again.connectTo(port));
    again.send(cmd::GETCALLLIST, {QStringLiteral("HOST_Show"), QStringLiteral("1")});
    QVERIFY(again.waitForFrames(cmd::CURRENTLIST, 1));
}

void TestCallServer::storeSendsOnlyWholeValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sent");

    // A colon or the frame character in a value would split it on the wire, so such values are not
    // sent.
    QTest::newRow("call prefix with a colon") << "CallPrefix" << "Kallad: " << false;
    QTest::newRow("server name with a port") << "ServerName" << "host:4000" << false;
    QTest::newRow("frame character") << "ConfirmPrefix" << QStringLiteral("Bekr\u00E4ftad \u00A4") << false;
    QTest::newRow("plain Swedish text") << "CallPrefix" << QStringLiteral("V\u00E4ntrum ") << true;
}

void TestCallServer::storeSendsOnlyWholeValues()
{
    // The program's settings store against the simulator: a value that the
    // wire would cut leaves the server's copies as they were.
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, sent);

    Harness h;
    test::TempSettings temp;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, h.port());
    QVERIFY(socket.waitForConnected(5000));
    // The settings store sends its writes to the server over this socket.
    temp.settings().SetActiveClientSocket(&socket);
    int handled = 0;
    // Counts only the SETINITEXT frames the server has handled.
    connect(h.server.get(), &CallServer::frameHandled, this, [&](const QString& command) {
        if (command == cmd::SETINITEXT)
            ++handled;
    });

    temp.settings().SetIniText("TESK", key, "before");
    // One SetIniText makes two SETINITEXT frames, for the machine's copy and the shared one.
    QVERIFY(test::waitUntil([&] { return handled == 2; }));
    if (!sent)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not sent to the server.*TESK/") + key));
    temp.settings().SetIniText("TESK", key, value);
    // "Marker" goes last; its arrival shows every frame before it has been handled.
    temp.settings().SetIniText("TESK", "Marker", "after");
    QVERIFY(test::waitUntil([&] { return h.reg.setting("TESK", "Marker") == QLatin1String("after"); }));

    // Sent: two frames each for "before", the value and the marker, making 6. Not sent: 4.
    QCOMPARE(handled, sent ? 6 : 4);
    // The server keeps the value trimmed: "Väntrum " arrives as "Väntrum".
    const QString onServer = sent ? value.trimmed() : QStringLiteral("before");
    QCOMPARE(h.reg.setting("TESTMACHINE\\TESK", key), onServer);
    QCOMPARE(h.reg.setting("TESK", key), onServer);
    // The local user and machine copies keep the value as given, whether it was sent or not.
    QCOMPARE(temp.user("TESK", key), value);
    QCOMPARE(temp.machine("TESK", key), value);
    QCOMPARE(temp.settings().GetIniText("TESK", key), value);
    // Detached before the socket goes out of scope at the end of the test.
    temp.settings().SetActiveClientSocket(nullptr);
}

QTEST_GUILESS_MAIN(TestCallServer)
#include "test_callserver.moc"
