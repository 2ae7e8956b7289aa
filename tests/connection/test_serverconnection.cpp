/*
 * Tests ServerConnection against a Rig whose members used here are a local server, temporary
 * settings and registry, recorded user messages, a UI call log, status history, random draws and a
 * call-list model. Each test starts the connection through Start, ConnectToServer or
 * ReopenAfterResume. It then spins the event loop until an expected status, frame or counter
 * appears, and compares exact bytes, status sequences and log entries. Data-driven cases pair a
 * _data slot that fills QTest columns with a slot that fetches one row at a time.
 */
#include "ConnectionRig.h"
#include "WriteRefusingConnection.h"

#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <memory>

using namespace tesk;
using namespace tesk::test;


// QTest runs the private slots in declaration order, each _data slot supplying the rows for the
// slot of the same name without the suffix, so a new data-driven case needs both declared here.
class TestServerConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void handshake_data();
    void handshake();
    void version_data();
    void version();
    void lossAfterSuccessCountsDownAndRetries_data();
    void lossAfterSuccessCountsDownAndRetries();
    void errorBeforeSuccessAsksOnceAndRetries_data();
    void errorBeforeSuccessAsksOnceAndRetries();
    void failuresThatMayPass_data();
    void failuresThatMayPass();
    void settingsChangedStopsCountdownAndAsksAfresh();
    void periodicReconnectSendsReconnectOnly();
    void startWithoutServerName();
    void updateStartedEndsTheProgram();
    void settingsReloadedAtConnection();
    void bracketedMessageOverSeveralReads();
    void settingsReadInsideDispatchGetsItsAnswer();
    void newAttemptAbortsOneUnderWay();
    void resumeShakesHandsInFull();
    void sendTextSaysWhetherItWent_data();
    void sendTextSaysWhetherItWent();
};

void TestServerConnection::handshake_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("clientName");
    QTest::addColumn<QByteArray>("expected");

    // Without AUTOREGISTER set to 1 the NAME and CALLLIST arguments are ignored and the frame
    // carries the ClientName setting, here as one byte per non-ASCII character.
    QTest::newRow("without AUTOREGISTER: the version request alone")
        << QStringList{"NAME=ignored", "CALLLIST=1:0"} << QStringLiteral("V\u00E4ntrum \u00E5\u00E4\u00F6")
        << QByteArray("\xA4GETSERVERVERSION:V\xE4ntrum \xE5\xE4\xF6:1:GETSERVERVERSION\xA4");
    // A value other than 1 counts as no registration, so the bytes match the first row.
    QTest::newRow("AUTOREGISTER other than 1")
        << QStringList{"AUTOREGISTER=ja", "NAME=x"} << QStringLiteral("Kassa")
        << QByteArray("\xA4GETSERVERVERSION:Kassa:1:GETSERVERVERSION\xA4");
    // The lower-case key still switches registration on, so keys are matched regardless of case;
    // the frames use the upper-case ClientName, PLACE appears upper-cased, and CALLLIST is passed
    // through unchanged between the name and the closing tag.
    QTest::newRow("with AUTOREGISTER: registration, callables, version")
        << QStringList{"autoregister=1", QStringLiteral("NAME=v\u00E4ntrum \u00E5"), QStringLiteral("PLACE=rum \u00F6"),
                       "COLOR=255", "CALLLIST=12:0:15:1"}
        << QStringLiteral("V\u00C4NTRUM \u00C5")
        << QByteArray("\xA4REGISTERUPATEMACHINE:V\xC4NTRUM \xC5:1:RUM \xD6:255:::REGISTERUPATEMACHINE\xA4"
                      "\xA4POSTCALLABLESLIST:V\xC4NTRUM \xC5:1:12:0:15:1:POSTCALLABLESLIST\xA4"
                      "\xA4GETSERVERVERSION:V\xC4NTRUM \xC5:1:GETSERVERVERSION\xA4");
    // A colour that is not a number is sent as 0, an empty PLACE leaves an empty field, and a
    // missing CALLLIST still sends POSTCALLABLESLIST with an empty list field.
    QTest::newRow("with AUTOREGISTER: colour not a number, no callables")
        << QStringList{"AUTOREGISTER=1", "NAME=Disk", "PLACE=", "COLOR=red"} << QStringLiteral("DISK")
        << QByteArray("\xA4REGISTERUPATEMACHINE:DISK:1::0:::REGISTERUPATEMACHINE\xA4"
                      "\xA4POSTCALLABLESLIST:DISK:1::POSTCALLABLESLIST\xA4"
                      "\xA4GETSERVERVERSION:DISK:1:GETSERVERVERSION\xA4");
}

void TestServerConnection::handshake()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, clientName);
    QFETCH(QByteArray, expected);

    Rig rig(arguments);
    rig.set("TESK", "ClientName", clientName);
    // With the rig's automatic version answer cleared, the connection stays between socket connect
    // and version check, so that state can be inspected first.
    rig.versionAnswer.clear(); // answered by hand below
    rig.connection->Start();
    QVERIFY(rig.server.waitForReceived(QStringLiteral(":GETSERVERVERSION") + kCur));
    QCOMPARE(rig.server.receivedBytes(), expected);
    QCOMPARE(rig.connection->statusText(), kTrying);
    QCOMPARE(rig.connection->lampColour(), ServerConnection::LampRed);
    // HasConnected and the active settings socket are already set on socket connect, before the
    // version is known, while the status is still kTrying with a red lamp.
    QVERIFY(rig.connection->HasConnected());
    QCOMPARE(rig.temp.settings().ActiveClientSocket(), &rig.connection->socket());

    rig.server.clearReceived();
    rig.server.send(ComposeFrame(QStringLiteral("RETSERVERVERSION"), {QStringLiteral("1.10.1")}));
    QVERIFY(rig.server.waitForReceived(QStringLiteral(":GETKLINIKNAMN") + kCur));
    // Accepting the version triggers two requests: GETCALLLIST with the client name and 1, then
    // GETKLINIKNAMN, whose exact bytes are fixed literally here.
    QCOMPARE(rig.server.receivedBytes(),
             Ansi(ComposeFrame("GETCALLLIST", {clientName, "1"})) + QByteArray("\xA4GETKLINIKNAMN:\xA4\xA4"
                                                                               "ADMIN\xA4\xA4:2:GETKLINIKNAMN\xA4"));
    QCOMPARE(rig.connection->statusText(), QStringLiteral("Ansluten"));
    QCOMPARE(rig.connection->lampColour(), ServerConnection::LampGreen);
    QCOMPARE(rig.connection->ServerVersion(), QStringLiteral("1.10.1"));
}

void TestServerConnection::version_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("accepted");
    // The rows fix which versions pass: 1.9.12 is accepted while 1.10.0 and 1.9.2 are refused, so
    // a change to the comparison must keep every row true.
    QTest::newRow("1.10.1") << "1.10.1" << true;
    QTest::newRow("2.0.0") << "2.0.0" << true;
    QTest::newRow("1.9.12") << "1.9.12" << true;
    QTest::newRow("1.10.0") << "1.10.0" << false;
    QTest::newRow("1.9.2") << "1.9.2" << false;
}

void TestServerConnection::version()
{
    QFETCH(QString, version);
    QFETCH(bool, accepted);

    Rig rig;
    // A RefreshConnection of -1 still leaves the reconnect timer running, at 600000 ms, as the
    // accepted branch checks.
    rig.set("TESK", "RefreshConnection", "-1");
    rig.versionAnswer = version;
    // A visible system register on tsVoice lets the last check see the page reloaded for the new
    // version in both branches.
    rig.systemRegister.visible = true;
    rig.systemRegister.page = SysRegPage::tsVoice;
    rig.connection->Start();

    if (accepted) {
        QVERIFY(rig.server.waitForReceived(QStringLiteral(":GETKLINIKNAMN") + kCur));
        QCOMPARE(rig.connection->statusText(), QStringLiteral("Ansluten"));
        QCOMPARE(rig.connection->lampColour(), ServerConnection::LampGreen);
        QVERIFY(rig.connection->reconnectTimer().isActive());
        QCOMPARE(rig.connection->reconnectTimer().interval(), 600000);
        QCOMPARE(rig.messages.infos, QStringList());
    } else {
        const QString refused = QStringLiteral("Fel serverversion ") + version + QStringLiteral(" INTE ansluten");
        QVERIFY(rig.waitForStatus(refused));
        QCOMPARE(rig.messages.infos,
                 QStringList{QStringLiteral("Fel serverversion!\r\rTESK-Servern har version ") + version
                             + QStringLiteral("\rMinst version 1.10.1 kr\u00E4vs!")});
        QCOMPARE(rig.connection->lampColour(), ServerConnection::LampRed);
        QVERIFY(!rig.connection->isConnected());
        // A refused version is final: after waiting, no countdown or reconnect timer runs, the
        // server saw one connection, the status text is unchanged and no GETCALLLIST was sent.
        Rig::idle(300); // thirty "seconds"
        QVERIFY(!rig.connection->timer3().isActive());
        QVERIFY(!rig.connection->reconnectTimer().isActive());
        QCOMPARE(rig.server.connectionCount(), 1);
        QCOMPARE(rig.connection->statusText(), refused);
        QVERIFY(!rig.server.received().contains(QStringLiteral("GETCALLLIST")));
    }
    QCOMPARE(rig.connection->ServerVersion(), version);
    // The dialog, being visible, reloaded its current page for the new version.
    QVERIFY(rig.log.contains(QStringLiteral("SetTabs(tsVoice)")));
}

void TestServerConnection::lossAfterSuccessCountsDownAndRetries_data()
{
    QTest::addColumn<int>("random");
    QTest::addColumn<int>("seconds");
    // The rows pin the countdown length to 3 plus the random draw's whole thousands: 0 gives 3,
    // 2999 gives 3 + 2 = 5, 14999 gives 3 + 14 = 17.
    QTest::newRow("shortest") << 0 << 3;
    QTest::newRow("whole thousands") << 2999 << 5;
    QTest::newRow("longest") << 14999 << 17;
}

void TestServerConnection::lossAfterSuccessCountsDownAndRetries()
{
    QFETCH(int, random);
    QFETCH(int, seconds);

    Rig rig;
    rig.connection->Start();
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    QCOMPARE(rig.updateChecks, 1);
    QCOMPARE(rig.draws, 0);

    // The first value feeds the countdown after the loss; the second is consumed by the draw made
    // after the new attempt.
    rig.randoms = {random, 0};
    rig.statuses.clear();
    rig.server.clearReceived();
    rig.server.dropClient();
    QVERIFY(rig.server.waitForClient());
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));

    QStringList expected;
    // A countdown from 5 records six texts, Countdown(5) down to Countdown(0), before kTrying and
    // the connected status.
    for (int s = seconds; s >= 0; --s)
        expected << Countdown(s);
    expected << kTrying << QStringLiteral("Ansluten");
    QCOMPARE(rig.statuses, expected);
    // One draw for the loss, one after the attempt (stopped by the connect).
    QCOMPARE(rig.draws, 2);
    QVERIFY(!rig.connection->timer3().isActive());
    QCOMPARE(rig.server.connectionCount(), 2);
    // The update check ran at the first connection only; the new connection
    // shakes hands in full.
    QCOMPARE(rig.updateChecks, 1);
    QVERIFY(rig.server.received().startsWith(kCur + QStringLiteral("GETSERVERVERSION:")));
    QCOMPARE(rig.messages.questions, QStringList());
}

void TestServerConnection::errorBeforeSuccessAsksOnceAndRetries_data()
{
    // An empty answer leaves the question open, so the connection itself must withdraw it on
    // success.
    QTest::addColumn<QString>("answer"); // empty: nobody answers
    QTest::addColumn<QStringList>("dialog");
    QTest::newRow("nobody answers: the question goes when the server is there") << QString() << QStringList();
    QTest::newRow("Nej: retried all the same, not asked again") << "Nej" << QStringList();
    QTest::newRow("Ja opens the server page, retried all the same")
        << "Ja" << QStringList{"SetTabs(tsServersettings)", "ShowModal"};
}

// A display that starts before its server (a power cut: the PC boots
// faster): asked once, retried by the countdown all along, connected as
// soon as the server is there.
void TestServerConnection::errorBeforeSuccessAsksOnceAndRetries()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, dialog);

    Rig rig;
    const quint16 port = rig.server.port();
    // Closing the server keeps its port number, so the same port can be listened on again later in
    // the test.
    rig.server.close(); // nothing listens there yet
    rig.connection->Start();
    QVERIFY(waitUntil([&] { return !rig.messages.questions.isEmpty(); }));

    const QString question = QStringLiteral("Det gick inte att ansluta till 127.0.0.1 p\u00E5 port ")
        + QString::number(port)
        + QStringLiteral("!\r\rFelkoden \u00E4r: 10061\r\rRedigera serverinst\u00E4llningarna?");
    QCOMPARE(rig.messages.questions, QStringList{question});
    // openQuestion holds the id of the question in the recorder; after an answer it returns
    // QuestionId(0), meaning none is open.
    QCOMPARE(rig.connection->openQuestion(), rig.messages.asked.front().id);
    QVERIFY(rig.connection->timer3().isActive());
    QCOMPARE(rig.statuses.mid(0, 2), QStringList({kTrying, Countdown(3)}));
    QCOMPARE(rig.connection->lampColour(), ServerConnection::LampRed);
    if (!answer.isEmpty()) {
        QVERIFY(rig.messages.answerOldest(answer == QLatin1String("Ja")));
        QCOMPARE(rig.connection->openQuestion(), UserMessages::QuestionId(0));
    }

    // Attempt after attempt fails; the question is not asked again.
    const int draws = rig.draws;
    // Six more draws mean several further countdowns and attempts have failed, which is how the
    // test shows the question is not repeated.
    QVERIFY(waitUntil([&] { return rig.draws >= draws + 6; }));
    QCOMPARE(rig.messages.questions, QStringList{question});
    QVERIFY(!rig.connection->HasConnected());

    QVERIFY(rig.server.listen(port));
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    QVERIFY(rig.connection->HasConnected());
    QVERIFY(!rig.connection->timer3().isActive());
    QCOMPARE(rig.connection->openQuestion(), UserMessages::QuestionId(0));
    QCOMPARE(rig.messages.openQuestions(), 0);
    // Only an unanswered question is withdrawn when the connection succeeds, which the expected
    // log ends with as Withdraw(1).
    QCOMPARE(rig.messages.asked.front().withdrawn, answer.isEmpty());
    QStringList expectedLog{QStringLiteral("Ask(") + question + ')'};
    expectedLog += dialog;
    if (answer.isEmpty())
        expectedLog << QStringLiteral("Withdraw(1)");
    QCOMPARE(rig.log, expectedLog);
    QCOMPARE(rig.messages.questions.size(), 1);
}

void TestServerConnection::failuresThatMayPass_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("mayPass");
    // Errors are stored as int and converted back to QAbstractSocket::SocketError in the test.
    QTest::newRow("refused") << int(QAbstractSocket::ConnectionRefusedError) << true;
    QTest::newRow("unknown host") << int(QAbstractSocket::HostNotFoundError) << true;
    QTest::newRow("timed out") << int(QAbstractSocket::SocketTimeoutError) << true;
    QTest::newRow("network unreachable") << int(QAbstractSocket::NetworkError) << true;
    QTest::newRow("closed at once") << int(QAbstractSocket::RemoteHostClosedError) << true;
    QTest::newRow("temporary") << int(QAbstractSocket::TemporaryError) << true;
    // Errors outside the first six rows report false, so they are not treated as passing.
    QTest::newRow("no permission") << int(QAbstractSocket::SocketAccessError) << false;
    QTest::newRow("address not available") << int(QAbstractSocket::SocketAddressNotAvailableError) << false;
    QTest::newRow("unsupported") << int(QAbstractSocket::UnsupportedSocketOperationError) << false;
    QTest::newRow("unknown") << int(QAbstractSocket::UnknownSocketError) << false;
}

void TestServerConnection::failuresThatMayPass()
{
    QFETCH(int, error);
    QTEST(ServerConnection::FailureMayPass(QAbstractSocket::SocketError(error)), "mayPass");
}

// The server settings stored anew while the countdown runs: the countdown
// stops, an open question about the old settings goes, and the new ones may
// be asked about, once.
void TestServerConnection::settingsChangedStopsCountdownAndAsksAfresh()
{
    Rig rig;
    const quint16 port = rig.server.port();
    rig.server.close();
    rig.connection->Start();
    QVERIFY(waitUntil([&] { return !rig.messages.questions.isEmpty(); }));
    QVERIFY(rig.connection->timer3().isActive());

    // Storing new settings stops the countdown and withdraws the open question at once, without
    // waiting for the next attempt.
    rig.connection->ServerSettingsChanged();
    QVERIFY(!rig.connection->timer3().isActive());
    QCOMPARE(rig.connection->openQuestion(), UserMessages::QuestionId(0));
    QCOMPARE(rig.messages.openQuestions(), 0);
    QVERIFY(rig.messages.asked.front().withdrawn);
    // Only one question after the wait shows no attempt from the old countdown ran.
    Rig::idle(100); // ten "seconds": no attempt of the old countdown
    QCOMPARE(rig.messages.questions.size(), 1);

    // Clearing HasConnected makes the next attempt count as one before any success, so a failure
    // may ask once more.
    rig.connection->setHasConnected(false);
    rig.connection->ConnectToServer(false);
    QVERIFY(waitUntil([&] { return rig.messages.questions.size() == 2; }));
    const int draws = rig.draws;
    // Four further draws with still two questions show the new question is asked once per settings
    // change, not per attempt.
    QVERIFY(waitUntil([&] { return rig.draws >= draws + 4; }));
    QCOMPARE(rig.messages.questions.size(), 2);
    QCOMPARE(rig.messages.openQuestions(), 1);
    QVERIFY(rig.server.listen(port));
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    QCOMPARE(rig.messages.openQuestions(), 0);
}

void TestServerConnection::periodicReconnectSendsReconnectOnly()
{
    // A "minute" of 300 ms: long enough for the first handshake's last
    // requests to arrive before the record is cleared, on a slow machine too.
    Rig rig({}, 300);
    // True enables the periodic reconnect, and its interval equals the rig's minute given to the
    // constructor.
    rig.set("TESK", "RefreshConnection", "True");
    rig.connection->Start();
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    QCOMPARE(rig.connection->reconnectTimer().interval(), 300);
    QVERIFY(rig.server.waitForReceived(QStringLiteral(":GETKLINIKNAMN") + kCur));
    rig.server.clearReceived();
    rig.statuses.clear();

    QVERIFY(rig.server.waitForReceived(QStringLiteral(":RECONNECT") + kCur));
    // Stopping the timers after the first RECONNECT keeps a second one out of the record; the idle
    // lets any trailing bytes arrive before the comparison.
    rig.connection->StopTimers();
    Rig::idle(100);
    // A periodic reconnect opens a second connection but sends only RECONNECT with the client name
    // and 1, with no version request, call list or clinic name.
    QCOMPARE(rig.server.receivedBytes(), QByteArray("\xA4RECONNECT:V\xE4ntrum \xE5\xE4\xF6:1:RECONNECT\xA4"));
    QCOMPARE(rig.server.connectionCount(), 2);
    QCOMPARE(rig.statuses, QStringList({Countdown(3), QStringLiteral("\u00C5teransluter..."), QStringLiteral("Ansluten")}));
    QCOMPARE(rig.connection->lampColour(), ServerConnection::LampGreen);
    QCOMPARE(rig.updateChecks, 1);
}

void TestServerConnection::startWithoutServerName()
{
    Rig rig;
    // An empty ServerName stored under the user's ServerSettings key makes Start show an info text
    // and open the server settings page modally instead of connecting.
    rig.temp.registry().RegWriteString(RegistryRoot::CurrentUser, rig.temp.keyPath("ServerSettings"),
                                       QStringLiteral("ServerName"), QString());
    rig.connection->Start();
    Rig::idle(50);
    QCOMPARE(rig.log, QStringList({QStringLiteral("Info(G\u00E5 till Systemregistret och st\u00E4ll in servernamn och "
                                                  "serverport.)"),
                                   "SetTabs(tsServersettings)", "ShowModal"}));
    QCOMPARE(rig.server.connectionCount(), 0);
    QCOMPARE(rig.connection->statusText(), QStringLiteral("Ej ansluten"));
}

void TestServerConnection::updateStartedEndsTheProgram()
{
    Rig rig;
    // With an update reported as started, Start asks the program to close and never connects,
    // sends nothing or starts a countdown; the update check still ran once.
    rig.updateStarted = true;
    QSignalSpy closeRequests(rig.connection.get(), &ServerConnection::closeProgramRequested);
    rig.connection->Start();
    // wait spins the event loop for up to 5000 ms until closeProgramRequested is emitted.
    QVERIFY(closeRequests.wait(5000));
    Rig::idle(50);
    QVERIFY(!rig.connection->isConnected());
    QVERIFY(!rig.connection->timer3().isActive());
    QCOMPARE(rig.server.receivedBytes(), QByteArray());
    QCOMPARE(rig.updateChecks, 1);
}

void TestServerConnection::settingsReloadedAtConnection()
{
    Rig rig;
    QSignalSpy board(rig.connection.get(), &ServerConnection::boardSettingsReloaded);
    QSignalSpy speech(rig.connection.get(), &ServerConnection::speechSettingsReloaded);
    rig.connection->Start();
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    // Each reload signal is emitted exactly once per connection.
    QCOMPARE(board.count(), 1);
    QCOMPARE(speech.count(), 1);
    // The expected struct starts from its defaults, so any field not set here must keep its
    // default value after the reload.
    BoardSettings expected;
    expected.ShowingAlwaysShowAll = true;
    expected.TESKShowMode = 1;
    expected.FPaintEffect = false;
    expected.TESKShowFontName = QStringLiteral("Verdana");
    expected.FCallPrefix = QStringLiteral("Till");
    expected.FConfirmPrefix = QStringLiteral("Klar");
    QCOMPARE(rig.connection->boardSettings(), expected);
    QCOMPARE(rig.connection->speechSettings(), (SpeechSettings{false, QStringLiteral("R\u00F6st")}));
}

void TestServerConnection::bracketedMessageOverSeveralReads()
{
    Rig rig;
    rig.connection->Start();
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    const QString frame = kCur + QStringLiteral("CURRENTLIST:\u00C5sa:7:255:1:") + kCur
        + QStringLiteral("%Rum 1~3~2024-01-02 08:00:00~0~0~~%") + kCur + QStringLiteral(":CURRENTLIST") + kCur;
    // The split at 20 characters leaves the first read with only the start of the frame, so the
    // data must be buffered until #DATAEND# arrives.
    rig.server.send(QStringLiteral("#DATASTART#") + frame.left(20));
    Rig::idle(30);
    QVERIFY(rig.model.CallList.empty());
    rig.server.send(frame.mid(20) + QStringLiteral("#DATAEND#"));
    QVERIFY(waitUntil([&] { return !rig.model.CallList.empty(); }));
    QCOMPARE(rig.model.CallList.front()->CallName, QStringLiteral("\u00C5sa"));
    QCOMPARE(rig.model.BalloonText, QStringLiteral("Rum 1 kallar p\u00E5 \u00C5sa, \r"));
    // One complete frame yields one call list entry, the balloon text built from the room and call
    // name, and an Announce(1,0) call.
    QVERIFY(rig.log.contains(QStringLiteral("Announce(1,0)")));
}

void TestServerConnection::settingsReadInsideDispatchGetsItsAnswer()
{
    // Handling the clinic name reads a setting that only the server has: the
    // read returns at once, and its answer, arriving on this same connection
    // after the message, gets through to the reads that follow.
    Rig rig;
    rig.connection->Start();
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    QString value;
    QObject::connect(rig.dispatcher.get(), &MessageDispatcher::captionChanged, [&] {
        // The read happens inside the handler for RETKLINIKNAMN, while the connection is still
        // dispatching a message.
        value = rig.temp.settings().GetIniText(QStringLiteral("Okand"), QStringLiteral("Nyckel"));
    });
    rig.server.send(ComposeFrame(QStringLiteral("RETKLINIKNAMN"), {QStringLiteral("Kliniken")}));
    QVERIFY(waitUntil([&] { return !value.isEmpty(); }, 3000));
    // A key the settings do not hold yet reads as ERROR at once rather than blocking the dispatch.
    QCOMPARE(value, QStringLiteral("ERROR"));
    bool settled = false;
    // WhenSettled calls back once the server's answer for the listed key has arrived, after which
    // reads return it.
    rig.temp.settings().WhenSettled({{QStringLiteral("Okand"), QStringLiteral("Nyckel")}}, rig.dispatcher.get(),
                                    [&] { settled = true; });
    QVERIFY(waitUntil([&] { return settled; }, 3000));
    QCOMPARE(rig.temp.settings().GetIniText(QStringLiteral("Okand"), QStringLiteral("Nyckel")), QStringLiteral("svar"));
}

void TestServerConnection::newAttemptAbortsOneUnderWay()
{
    // A second ConnectToServer while the first is still connecting starts
    // afresh: the first attempt's end is never reported.
    Rig rig;
    // With no automatic version answer the connection stays at the version request, so exactly one
    // request frame proves the first attempt left nothing behind.
    rig.versionAnswer.clear();
    rig.connection->ConnectToServer(false);
    rig.connection->ConnectToServer(false);
    QVERIFY(rig.server.waitForReceived(QStringLiteral(":GETSERVERVERSION") + kCur));
    Rig::idle(50);
    QCOMPARE(rig.server.frames().size(), 1);
    // No question means the aborted attempt's failure was never reported.
    QCOMPARE(rig.messages.questions, QStringList());
    QVERIFY(rig.connection->isConnected());
}

void TestServerConnection::resumeShakesHandsInFull()
{
    // Even when the last attempt was a periodic reconnection, the reopening
    // after a suspension is a first connection: version request, not RECONNECT.
    Rig rig({}, 40);
    rig.set("TESK", "RefreshConnection", "1");
    rig.connection->Start();
    QVERIFY(rig.server.waitForReceived(QStringLiteral(":RECONNECT") + kCur));
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    rig.connection->StopTimers();
    // Turning refresh off together with StopTimers keeps later RECONNECT frames out of the
    // received bytes.
    rig.set("TESK", "RefreshConnection", "0"); // no further reconnection in this test
    rig.server.clearReceived();
    const int before = rig.server.connectionCount();
    // ReopenAfterResume opens a new connection that shakes hands like a first one.
    rig.connection->ReopenAfterResume();
    QVERIFY(rig.server.waitForReceived(QStringLiteral(":GETKLINIKNAMN") + kCur));
    QCOMPARE(rig.server.connectionCount(), before + 1);
    QVERIFY(rig.server.received().startsWith(kCur + QStringLiteral("GETSERVERVERSION:")));
    QVERIFY(!rig.server.received().contains(QStringLiteral("RECONNECT")));
}

void TestServerConnection::sendTextSaysWhetherItWent_data()
{
    QTest::addColumn<QString>("socket");
    QTest::addColumn<bool>("sent");
    QTest::newRow("connected") << "connected" << true;
    QTest::newRow("never connected") << "never connected" << false;
    QTest::newRow("connection lost") << "connection lost" << false;
    QTest::newRow("the socket refuses the write") << "refusing" << false;
}

void TestServerConnection::sendTextSaysWhetherItWent()
{
    // The board tells the user a confirmation did not go out only when
    // SendText says so: a write the socket did not take is no sending.
    QFETCH(QString, socket);
    QFETCH(bool, sent);
    Rig rig;
    const QString frame = QStringLiteral("\u00A4COMING:5:7:COMING\u00A4");
    // Declared before the branches so it stays alive until SendText is called; declared inside the
    // refusing branch it would be destroyed when that block ends.
    WriteRefusingConnection refusing;
    // Only the never-connected row skips Start, so SendText there runs on a socket that was never
    // opened.
    if (socket != QLatin1String("never connected")) {
        rig.connection->Start();
        QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
        QVERIFY(rig.server.waitForReceived(QStringLiteral(":GETKLINIKNAMN") + kCur));
        // Stopping the timers and clearing the record leaves the SendText frame as the only new
        // traffic.
        rig.connection->StopTimers();
        rig.server.clearReceived();
    }
    if (socket == QLatin1String("connection lost")) {
        rig.server.dropClient();
        // Waiting until isConnected is false ensures SendText runs after the loss has been
        // noticed.
        QVERIFY(waitUntil([&] { return !rig.connection->isConnected(); }));
    } else if (socket == QLatin1String("refusing")) {
        QVERIFY(refusing.attach(rig.connection->socket()));
        // The socket still counts as connected, so a false result here can come only from the
        // refused write.
        QVERIFY(rig.connection->isConnected());
    }
    QCOMPARE(rig.connection->SendText(frame), sent);
    // A true result must be matched by the frame arriving; a false one by no COMING bytes at all.
    if (sent)
        QVERIFY(rig.server.waitForReceived(frame));
    else
        QVERIFY(!rig.server.received().contains(QStringLiteral("COMING")));
}

// The test runs with a QCoreApplication and no GUI; the moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestServerConnection)
#include "test_serverconnection.moc"
