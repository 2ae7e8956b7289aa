#include "ConnectionRig.h"

#include "common/SettingsStore.h"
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
    rig.server.setResponder([&](const QString& frame) -> QString {
        if (frame.startsWith(kCur + QStringLiteral("GETSERVERVERSION:")))
            return ComposeFrame(cmd::RETSERVERVERSION, {QStringLiteral("1.10.4")});
        return {};
    });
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
    check.run = [&](std::function<void(bool)> finished) {
        seenOnStart = true;
        seenName = rig.temp.settings().GetServerIniText(QStringLiteral("ServerSettings"),
                                                        QStringLiteral("UpdateServerName"));
        finish = std::move(finished);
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

QTEST_MAIN(TestHandshake)
#include "test_handshake.moc"
