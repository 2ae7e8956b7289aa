/*
 * Checks what start arguments such as NAME, PLACE, AUTOREGISTER, SERVERNAME, SERVERPORT and COLOR
 * change. Each row seeds a TempSettings with earlier name and server values and builds a
 * ClientIdentity from those settings and the arguments. StartParameters::Read then parses them and
 * Apply writes to the identity and the settings. Read must come before Apply, which takes its
 * result. A refused value gives a warning whose start the row lists, and that warning must appear.
 */
#include "common/ClientIdentity.h"
#include "common/SettingsStore.h"
#include "common/StartParameters.h"

#include "TempSettings.h"

#include <QRegularExpression>
#include <QTest>

using namespace tesk;
using tesk::test::TempSettings;

// What the start parameters change at start, with the name settings stored
// before the start as a display that has run before has them.
class TestStartParameters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void apply_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("registerauto");
        QTest::addColumn<QString>("ownName");
        // "1" is the seeded value; "0" after the start means the given name replaced the default.
        QTest::addColumn<QString>("useDefault"); // stored TESK/ClientNameUseDefault after the start
        QTest::addColumn<QString>("clientName"); // stored TESK/ClientName after the start
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("serverPort");
        QTest::addColumn<QStringList>("warnings"); // the starts of the warnings given

        // The seeded values stay, and the identity's own name stays empty.
        QTest::newRow("nothing given: nothing stored")
            << QStringList{} << false << "" << "1" << "GAMMAL" << "stored.host" << "4000" << QStringList{};
        // The name is stored in upper case, and AUTOREGISTER=1 also clears the use-default flag.
        QTest::newRow("autoregister stores the name")
            << QStringList{"NAME=Kassa", "AUTOREGISTER=1"} << true << "KASSA" << "0" << "KASSA" << "stored.host"
            << "4000" << QStringList{};
        // Without AUTOREGISTER the name reaches the identity only, and the stored settings keep
        // the old name.
        QTest::newRow("name alone is not stored")
            << QStringList{"NAME=Kassa"} << false << "KASSA" << "1" << "GAMMAL" << "stored.host" << "4000" << QStringList{};
        // A name with a colon is dropped entirely, and registration is refused with its own
        // warning.
        QTest::newRow("refused name with colon: nothing stored, no registration")
            << QStringList{"NAME=Rum:1", "AUTOREGISTER=1"} << false << "" << "1" << "GAMMAL" << "stored.host"
            << "4000" << QStringList{"The start parameter NAME=", "AUTOREGISTER=1 is ignored"};
        // The key is matched regardless of case and order ("name=" after AUTOREGISTER), and a name
        // holding the ¤ mark is refused like a colon.
        QTest::newRow("refused name with the frame mark: nothing stored, no registration")
            << QStringList{"AUTOREGISTER=1", "name=a\u00A4b"} << false << "" << "1" << "GAMMAL" << "stored.host"
            << "4000" << QStringList{"The start parameter NAME=", "AUTOREGISTER=1 is ignored"};
        // A bad PLACE keeps the name in the identity but stops both storing and registration.
        QTest::newRow("refused place with colon: name not stored, no registration")
            << QStringList{"NAME=Kassa", "PLACE=Rum:3", "AUTOREGISTER=1"} << false << "KASSA" << "1" << "GAMMAL"
            << "stored.host" << "4000" << QStringList{"The start parameter PLACE=", "AUTOREGISTER=1 is ignored"};
        QTest::newRow("refused place outside the code page: no registration")
            << QStringList{"AUTOREGISTER=1", "NAME=Kassa", QStringLiteral("PLACE=Rum \u2192 3")} << false << "KASSA"
            << "1" << "GAMMAL" << "stored.host" << "4000"
            << QStringList{"The start parameter PLACE=", "AUTOREGISTER=1 is ignored"};
        // A refused server name leaves the stored host, while the valid port is still stored.
        QTest::newRow("refused server name, port taken")
            << QStringList{"SERVERNAME=host:4000", "SERVERPORT=4711"} << false << "" << "1" << "GAMMAL"
            << "stored.host" << "4711" << QStringList{"The start parameter SERVERNAME="};
        // A valid server name is stored in upper case.
        QTest::newRow("server given")
            << QStringList{"SERVERNAME=callsrv01", "SERVERPORT=4711"} << false << "" << "1" << "GAMMAL"
            << "CALLSRV01" << "4711" << QStringList{};
    }

    void apply()
    {
        QFETCH(QStringList, args);
        TempSettings temp;
        temp.setUser(QStringLiteral("TESK"), QStringLiteral("ClientNameUseDefault"), QStringLiteral("1"));
        temp.setUser(QStringLiteral("TESK"), QStringLiteral("ClientName"), QStringLiteral("GAMMAL"));
        temp.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerName"), QStringLiteral("stored.host"));
        temp.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerPort"), QStringLiteral("4000"));
        QFETCH(QStringList, warnings);
        for (const QString& warning : warnings)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(warning)));
        ClientIdentity identity(temp.settings(), args);

        const StartParameters parameters = StartParameters::Read(identity);
        QTEST(parameters.registerauto, "registerauto");
        parameters.Apply(identity, temp.settings());

        // Every row expects -1 here; no start argument sets this number.
        QCOMPARE(identity.OwnClientData.Lopnr, -1);
        QTEST(identity.OwnClientData.Name, "ownName");
        QTEST(temp.user(QStringLiteral("TESK"), QStringLiteral("ClientNameUseDefault")), "useDefault");
        QTEST(temp.user(QStringLiteral("TESK"), QStringLiteral("ClientName")), "clientName");
        QTEST(temp.user(QStringLiteral("ServerSettings"), QStringLiteral("ServerName")), "serverName");
        QTEST(temp.user(QStringLiteral("ServerSettings"), QStringLiteral("ServerPort")), "serverPort");
    }

    void colourAsGiven_data()
    {
        QTest::addColumn<QString>("arg");
        QTest::addColumn<int>("colour");
        QTest::newRow("number") << "COLOR=255" << 255;
        // A value that is not a number reads as 0.
        QTest::newRow("not a number") << "COLOR=red" << 0;
        // A negative value is kept, not clamped to zero.
        QTest::newRow("negative is sent as given") << "COLOR=-5" << -5;
    }

    void colourAsGiven()
    {
        QFETCH(QString, arg);
        TempSettings temp;
        ClientIdentity identity(temp.settings(), {arg});
        QTEST(StartParameters::Read(identity).Color, "colour");
    }
};

// Unlike the other test programs, this one starts a full application.
QTEST_MAIN(TestStartParameters)
#include "test_startparameters.moc"
