#include "ConnectionRig.h"

#include "common/InstallationPaths.h"
#include "common/SettingsStore.h"
#include "common/UpdateClient.h"
#include "display/connection/Handshake.h"
#include "protocol/Commands.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tesk;
using namespace tesk::test;

namespace {

QString CommandOf(const QString& frame)
{
    const qsizetype colon = frame.indexOf(QLatin1Char(':'));
    return colon > 1 ? frame.mid(1, colon - 1) : QString();
}

// The commands in order, a run of the same one counted once (how many
// settings reads go out depends on what the registry holds).
QStringList Commands(const QStringList& frames)
{
    QStringList commands;
    for (const QString& frame : frames) {
        if (commands.isEmpty() || commands.last() != CommandOf(frame))
            commands << CommandOf(frame);
    }
    return commands;
}

// A server that answers the version request and nothing else: settings
// reads are answered by the test.
void AnswerTheVersionAlone(FakeServer& server)
{
    server.setResponder([](const QString& frame) -> QString {
        if (frame.startsWith(kCur + QStringLiteral("GETSERVERVERSION:")))
            return ComposeFrame(cmd::RETSERVERVERSION, {QStringLiteral("1.10.4")});
        return {};
    });
}

const QString kList = QStringLiteral("\u00A4CURRENTLIST:Dr Berg:7:255:1:\u00A4%Eva~3~45000.5~0~0~0~~%\u00A4::CURRENTLIST\u00A4");

} // namespace

class TestHandshake : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlySettingsReadsBeforeTheVersionRequest_data();
    void onlySettingsReadsBeforeTheVersionRequest();
    void versionAndSettingsAnswerInOneReadDoNotHoldTheListBack();
    void versionRequestWaitsForTheNameItCarries();
    void reloadedSettingsComeWhenAnswered();
    void updateCheckStartsWithItsSettingsAnswered();
    void updateCheckOwedWhileAnotherRuns_data();
    void updateCheckOwedWhileAnotherRuns();
    void updateClientRefusesASecondCheckUntilTheFirstEnds();
    void serverSettingsSettleAfterTheLaterSettings_data();
    void serverSettingsSettleAfterTheLaterSettings();
};

void TestHandshake::onlySettingsReadsBeforeTheVersionRequest_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("serverOnly"); // "Section/Key" removed from the registry
    QTest::addColumn<QStringList>("beforeVersion");

    QTest::newRow("everything local: the version request alone")
        << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("registration goes before the version request")
        << QStringList{QStringLiteral("AUTOREGISTER=1"), QStringLiteral("NAME=V1")} << QStringList{}
        << QStringList{QStringLiteral("REGISTERUPATEMACHINE"), QStringLiteral("POSTCALLABLESLIST")};
    QTest::newRow("a refused name registers nothing")
        << QStringList{QStringLiteral("AUTOREGISTER=1"), QStringLiteral("NAME=Rum:1")} << QStringList{}
        << QStringList{};
    QTest::newRow("a refused place registers nothing")
        << QStringList{QStringLiteral("AUTOREGISTER=1"), QStringLiteral("NAME=V1"), QStringLiteral("PLACE=Rum:3")}
        << QStringList{} << QStringList{};
    QTest::newRow("settings kept on the server are asked first")
        << QStringList{} << QStringList{QStringLiteral("TESK/ClientName"), QStringLiteral("TESK/ShowFontName")}
        << QStringList{QStringLiteral("GETINITEXT")};
    QTest::newRow("settings reads, then registration")
        << QStringList{QStringLiteral("AUTOREGISTER=1")} << QStringList{QStringLiteral("TESK/CallPrefix")}
        << QStringList{QStringLiteral("GETINITEXT"), QStringLiteral("REGISTERUPATEMACHINE"),
                       QStringLiteral("POSTCALLABLESLIST")};
}

void TestHandshake::onlySettingsReadsBeforeTheVersionRequest()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, serverOnly);
    QFETCH(QStringList, beforeVersion);

    Rig rig(arguments);
    for (const QString& entry : serverOnly)
        rig.temp.setUser(entry.section('/', 0, 0), entry.section('/', 1), QString());
    rig.connection->Start();
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    QVERIFY(rig.server.waitForReceived(QStringLiteral(":GETKLINIKNAMN") + kCur));

    const QStringList commands = Commands(rig.server.frames());
    const qsizetype version = commands.indexOf(QStringLiteral("GETSERVERVERSION"));
    QVERIFY(version >= 0);
    QCOMPARE(commands.mid(0, version), beforeVersion);
    // After the accepted version: the call list, then the clinic name.
    const QStringList after = commands.mid(version + 1).filter(QRegularExpression(QStringLiteral("^GET(CALLLIST|KLINIKNAMN)$")));
    QCOMPARE(after, (QStringList{QStringLiteral("GETCALLLIST"), QStringLiteral("GETKLINIKNAMN")}));
}

void TestHandshake::versionAndSettingsAnswerInOneReadDoNotHoldTheListBack()
{
    // The version answer and a settings answer in one read, the settings
    // limit very long: nothing in the version handling may wait for the
    // answer that sits in the same message.
    Rig rig;
    rig.temp.settings().setReplyTimeout(60000);
    rig.temp.setUser(QStringLiteral("TESK"), QStringLiteral("RefreshConnection"), QString());
    rig.server.setResponder([](const QString& frame) -> QString {
        if (frame.startsWith(kCur + QStringLiteral("GETINITEXT:")))
            return {}; // answered together with the version below
        if (frame.startsWith(kCur + QStringLiteral("GETSERVERVERSION:")))
            return ComposeFrame(cmd::RETSERVERVERSION, {QStringLiteral("1.10.4")})
                + ComposeFrame(cmd::RETINITEXT, {QStringLiteral("0")});
        if (frame.startsWith(kCur + QStringLiteral("GETCALLLIST:")))
            return kList;
        return {};
    });
    rig.connection->Start();
    QVERIFY(waitUntil([&] { return !rig.model.CallList.empty(); }, 3000));
    QCOMPARE(rig.connection->statusText(), QStringLiteral("Ansluten"));
}

void TestHandshake::versionRequestWaitsForTheNameItCarries()
{
    // The client name is kept on the server: the version request carries
    // the server's answer, not a default, and goes out once it is in.
    Rig rig;
    rig.temp.setUser(QStringLiteral("TESK"), QStringLiteral("ClientName"), QString());
    rig.temp.setUser(QStringLiteral("TESK"), QStringLiteral("ClientNameUseDefault"), QString());
    QStringList asked;
    rig.server.setResponder([&](const QString& frame) -> QString {
        if (frame.startsWith(kCur + QStringLiteral("GETINITEXT:")))
            asked << frame;
        if (frame.startsWith(kCur + QStringLiteral("GETSERVERVERSION:")))
            return ComposeFrame(cmd::RETSERVERVERSION, {QStringLiteral("1.10.4")});
        return {};
    });
    rig.connection->Start();
    QVERIFY(waitUntil([&] { return asked.size() == 2; }));
    Rig::idle(50);
    QVERIFY(!rig.server.received().contains(QStringLiteral("GETSERVERVERSION")));
    QCOMPARE(rig.connection->handshake().step(), Handshake::Step::Fetching);
    // ClientNameUseDefault, then ClientName, answered in order.
    rig.server.send(ComposeFrame(cmd::RETINITEXT, {QStringLiteral("0")})
                    + ComposeFrame(cmd::RETINITEXT, {QStringLiteral("Kassa")}));
    QVERIFY(rig.server.waitForReceived(QStringLiteral("GETSERVERVERSION:Kassa:1:GETSERVERVERSION")));
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
}

void TestHandshake::reloadedSettingsComeWhenAnswered()
{
    Rig rig;
    rig.temp.setUser(QStringLiteral("TESK"), QStringLiteral("ShowFontName"), QString());
    QSignalSpy reloaded(rig.connection.get(), &ServerConnection::boardSettingsReloaded);
    AnswerTheVersionAlone(rig.server);
    rig.connection->Start();
    // The handshake does not wait for the board's settings...
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    QVERIFY(reloaded.isEmpty());
    // ...which are applied when their answer comes.
    rig.server.send(ComposeFrame(cmd::RETINITEXT, {QStringLiteral("Arial")}));
    QVERIFY(waitUntil([&] { return !reloaded.isEmpty(); }));
    QCOMPARE(reloaded.size(), 1);
    QCOMPARE(rig.connection->boardSettings().TESKShowFontName, QStringLiteral("Arial"));
}

void TestHandshake::updateCheckStartsWithItsSettingsAnswered()
{
    Rig rig;
    QString seenName;
    bool seenOnStart = false;
    UpdateCheck check;
    check.settingsRead = [] {
        return QList<UpdateCheck::Read>{{{QStringLiteral("ServerSettings"), QStringLiteral("UpdateServerName")}, true}};
    };
    std::function<void(bool)> finish;
    check.start = [&](UpdateCheck::Finished finished) {
        seenOnStart = true;
        seenName = rig.temp.settings().GetServerIniText(QStringLiteral("ServerSettings"),
                                                        QStringLiteral("UpdateServerName"));
        finish = std::move(finished);
        return true;
    };
    rig.connection->setUpdateCheck(check);
    rig.server.setResponder([&](const QString& frame) -> QString {
        if (frame.startsWith(kCur + QStringLiteral("GETINITEXT:")))
            return ComposeFrame(cmd::RETINITEXT, {QStringLiteral("upd01")});
        if (frame.startsWith(kCur + QStringLiteral("GETSERVERVERSION:")))
            return ComposeFrame(cmd::RETSERVERVERSION, {QStringLiteral("1.10.4")});
        return {};
    });
    rig.connection->Start();
    QVERIFY(waitUntil([&] { return seenOnStart; }));
    QCOMPARE(seenName, QStringLiteral("upd01"));
    QCOMPARE(rig.connection->handshake().step(), Handshake::Step::CheckingUpdate);
    Rig::idle(30);
    QVERIFY(!rig.server.received().contains(QStringLiteral("GETSERVERVERSION")));
    finish(false);
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
}

void TestHandshake::updateCheckOwedWhileAnotherRuns_data()
{
    QTest::addColumn<bool>("lostWhileWaiting");
    QTest::newRow("the running check ends: this connection's runs") << false;
    QTest::newRow("the connection goes meanwhile: the next one's runs") << true;
}

void TestHandshake::updateCheckOwedWhileAnotherRuns()
{
    // A check begun for an earlier connection (with the server settings of
    // then) is still running when a connection owes one: it is not lost,
    // and nothing goes before it on this connection.
    QFETCH(bool, lostWhileWaiting);
    Rig rig;
    rig.randoms = {0, 0};
    bool running = true;
    int starts = 0;
    std::function<void()> runningOver;
    UpdateCheck check;
    check.start = [&](UpdateCheck::Finished finished) {
        if (running)
            return false;
        ++starts;
        finished(false);
        return true;
    };
    check.whenOver = [&](std::function<void()> then) { runningOver = std::move(then); };
    rig.connection->setUpdateCheck(check);
    rig.connection->Start();
    QVERIFY(waitUntil([&] { return bool(runningOver); }));
    QCOMPARE(rig.connection->handshake().step(), Handshake::Step::CheckingUpdate);
    QVERIFY(rig.connection->UpdateCheckPending());
    Rig::idle(30);
    QVERIFY(!rig.server.received().contains(QStringLiteral("GETSERVERVERSION")));

    if (lostWhileWaiting) {
        rig.server.dropClient();
        QVERIFY(waitUntil([&] { return rig.server.connectionCount() == 2; }));
        QVERIFY(rig.connection->UpdateCheckPending());
    }
    running = false;
    std::exchange(runningOver, {})();
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    QCOMPARE(starts, 1);
    QVERIFY(!rig.connection->UpdateCheckPending());
    QCOMPARE(rig.server.frames().filter(QStringLiteral("GETSERVERVERSION")).size(), 1);
}

void TestHandshake::updateClientRefusesASecondCheckUntilTheFirstEnds()
{
    // The update client as the handshake sees it: a check is refused while
    // one runs, the end of that one is heard, and a check starts after it.
    TempSettings temp;
    ClientIdentity identity(temp.settings(), {});
    QStringList log;
    LoggingMessages messages(log);
    InstallationPaths paths;
    UpdateClient::Options options;
    options.waits.connectMs = 20; // no update server known: a check ends by this limit
    UpdateClient client(temp.settings(), identity, messages, paths, options);
    const UpdateCheck check = UpdateCheckOf(client);

    QVERIFY(client.StartCheck());
    int ended = 0;
    QVERIFY(!check.start([&](bool) { ++ended; }));
    bool over = false;
    check.whenOver([&] { over = true; });
    QVERIFY(!over);
    QVERIFY(waitUntil([&] { return over; }));
    QCOMPARE(ended, 0);

    QVERIFY(check.start([&](bool) { ++ended; }));
    QVERIFY(waitUntil([&] { return ended == 1; }));
    bool atOnce = false;
    check.whenOver([&] { atOnce = true; });
    QVERIFY(atOnce);
}

void TestHandshake::serverSettingsSettleAfterTheLaterSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("screen saver") << "PreventScreenSaver";
    QTest::newRow("wall screen") << "FillBoard";
}

void TestHandshake::serverSettingsSettleAfterTheLaterSettings()
{
    // Kept on the server alone: the signal comes once its answer is in,
    // after the calls are flowing. Every other key is held locally, so
    // nothing else is waited for.
    QFETCH(QString, key);
    Rig rig;
    rig.temp.setUser(QStringLiteral("TESK"), key, QString());
    QSignalSpy settled(rig.connection.get(), &ServerConnection::serverSettingsSettled);
    AnswerTheVersionAlone(rig.server);
    rig.connection->Start();
    QVERIFY(rig.waitForStatus(QStringLiteral("Ansluten")));
    QVERIFY(rig.server.waitForReceived(QLatin1Char(':') + key + QStringLiteral(":GETINITEXT")));
    Rig::idle(30);
    QCOMPARE(settled.size(), 0);
    rig.server.send(ComposeFrame(cmd::RETINITEXT, {QStringLiteral("-1")}));
    QVERIFY(waitUntil([&] { return settled.size() == 1; }));
    QVERIFY(rig.temp.settings().ReadBool(QStringLiteral("TESK"), key, false));
    // A second version answer on the same connection asks for the list
    // again, but the settings settle once per connection: whatever it asks
    // anew is answered, and no second signal comes.
    rig.server.clearReceived();
    rig.server.send(ComposeFrame(cmd::RETSERVERVERSION, {QStringLiteral("1.10.4")}));
    QVERIFY(rig.server.waitForReceived(QStringLiteral(":GETCALLLIST")));
    QVERIFY(rig.server.waitForReceived(QLatin1Char(':') + key + QStringLiteral(":GETINITEXT")));
    rig.server.send(ComposeFrame(cmd::RETINITEXT, {QStringLiteral("-1")}));
    Rig::idle(50);
    QCOMPARE(settled.size(), 1);
}

QTEST_MAIN(TestHandshake)
#include "test_handshake.moc"
