/*
 * Tests ClientIdentity and the installation path helpers against a temporary settings store from
 * TempSettings. They cover the client type names and their numeric codes and how the client name
 * is chosen from a user setting and a machine setting. They also cover how start parameters of the
 * form NAME=value are read, and when such a value is refused with a warning. Finally they check
 * how a folder path becomes a settings sub key, and what InitInstallationPaths derives from the
 * working directory and XDG_DATA_HOME, including the exception when the working directory has been
 * removed.
 */
#include "TempSettings.h"

#include "common/ClientIdentity.h"
#include "common/InstallationPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace tesk;
using namespace tesk::test;

namespace {
// Row value meaning the setting is not written at all.
const QString Absent = QStringLiteral("<absent>");
}

class TestClientIdentity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typeNames();
    void clientName_data();
    void clientName();
    void paramValue_data();
    void paramValue();
    void subKey_data();
    void subKey();
    void installationPaths();
    void workingDirectoryGone();
};

void TestClientIdentity::typeNames()
{
    // The code is the type's position in this list: the default type gives 0, and ctShow gives 1.
    QCOMPARE(ClientIdentity::ClientTypeNames(), (QStringList{"Call", "Show", "Admin", "Hardware"}));
    TempSettings temp;
    ClientIdentity identity(temp.settings(), {});
    QCOMPARE(identity.ClientTypeCode(), QStringLiteral("0"));
    identity.ClientType = TTESKClientType::ctShow;
    QCOMPARE(identity.ClientTypeCode(), QStringLiteral("1"));
}

void TestClientIdentity::clientName_data()
{
    QTest::addColumn<QString>("useDefault");
    QTest::addColumn<QString>("clientName");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");

    const int show = int(TTESKClientType::ctShow);
    // The choice is read from the user scope and the manual name from the machine scope. A
    // composed name is the machine name, an underscore and the type word, and an absent choice
    // counts as composing.
    QTest::newRow("nothing stored: composed") << Absent << Absent << show << "RECEPTION-2_Show";
    QTest::newRow("\"1\": composed") << "1" << "Kassan" << show << "RECEPTION-2_Show";
    QTest::newRow("type word follows the type") << "1" << Absent << int(TTESKClientType::ctCall) << "RECEPTION-2_Call";
    QTest::newRow("\"0\": manual name") << "0" << "Kassan" << show << "Kassan";
    // Only the exact text 1 selects the composed name; -1, true and 1 with a leading space all
    // select the manual name.
    QTest::newRow("\"-1\" is not \"1\"") << "-1" << "Kassan" << show << "Kassan";
    QTest::newRow("\"true\" is not \"1\"") << "true" << "Kassan" << show << "Kassan";
    QTest::newRow("\" 1\" is not \"1\"") << " 1" << "Kassan" << show << "Kassan";
    QTest::newRow("manual without a name is empty") << "0" << Absent << show << "";
}

void TestClientIdentity::clientName()
{
    QFETCH(QString, useDefault);
    QFETCH(QString, clientName);
    QFETCH(int, type);
    QFETCH(QString, expected);

    TempSettings::Options options;
    // A fixed machine name makes the composed names predictable.
    options.machineName = QStringLiteral("RECEPTION-2");
    TempSettings temp(options);
    if (useDefault != Absent)
        QVERIFY(temp.setUser("TESK", "ClientNameUseDefault", useDefault));
    if (clientName != Absent)
        QVERIFY(temp.setMachine("TESK", "ClientName", clientName));

    ClientIdentity identity(temp.settings(), {});
    identity.ClientType = TTESKClientType(type);
    QCOMPARE(identity.GetMachineName(), QStringLiteral("RECEPTION-2"));
    QCOMPARE(identity.GetClientName(), expected);
}

void TestClientIdentity::paramValue_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("refused"); // with a warning

    // Entries are name=value; the name part matches without regard to case, the first matching
    // entry wins, and upperCase upper-cases the trimmed value.
    QTest::newRow("first match wins, upper-cased")
        << QStringList{"servername=callsrv01", "SERVERNAME=other"} << "SERVERNAME" << true << "CALLSRV01" << false;
    QTest::newRow("longer name does not match") << QStringList{"NAMEX=1"} << "NAME" << true << "" << false;
    QTest::newRow("nothing after =") << QStringList{"NAME="} << "NAME" << true << "" << false;
    QTest::newRow("absent") << QStringList{"PLACE=x"} << "NAME" << true << "" << false;
    // An entry without '=' is skipped, and only the text before the first '=' is the name, so the
    // value may hold further '=' signs.
    QTest::newRow("no = never matches") << QStringList{"NAME", "NAME=b"} << "NAME" << true << "B" << false;
    QTest::newRow("value trimmed") << QStringList{"NAME=  Kassan 1  "} << "NAME" << true << "KASSAN 1" << false;
    QTest::newRow("value may hold =") << QStringList{"CALLLIST=a=b"} << "CALLLIST" << true << "A=B" << false;
    QTest::newRow("Swedish letters upper-cased") << QStringList{"place=väntrum öst"} << "PLACE" << true << "VÄNTRUM ÖST" << false;
    QTest::newRow("name in lower case") << QStringList{"COLOR=255"} << "color" << true << "255" << false;
    // Without upper-casing, the lower-case entry is not taken and the exact-case one is returned.
    QTest::newRow("exact case when not upper-casing") << QStringList{"name=a", "NAME=Bc"} << "NAME" << false << "Bc" << false;
    QTest::newRow("no arguments") << QStringList{} << "RESTARTING" << true << "" << false;
    // What goes into frames and the server's copies must cross the wire whole.
    QTest::newRow("server name with a port") << QStringList{"SERVERNAME=host:4000"} << "SERVERNAME" << true << ""
                                             << true;
    QTest::newRow("IPv6 literal") << QStringList{"servername=fe80::1"} << "SERVERNAME" << false << "" << true;
    QTest::newRow("port with a colon") << QStringList{"SERVERPORT=:4000"} << "SERVERPORT" << true << "" << true;
    QTest::newRow("name with the frame sign") << QStringList{QStringLiteral("NAME=Rum\u00A41")} << "NAME" << true
                                              << "" << true;
    QTest::newRow("name outside the code page") << QStringList{QStringLiteral("name=Rum \u2192 1")} << "NAME"
                                                << true << "" << true;
    QTest::newRow("place with a colon") << QStringList{"PLACE=Rum:3"} << "PLACE" << true << "" << true;
    QTest::newRow("place with the frame sign") << QStringList{QStringLiteral("place=Rum\u00A43")} << "PLACE" << false
                                               << "" << true;
    QTest::newRow("place outside the code page") << QStringList{QStringLiteral("PLACE=V\u00E4ntrum \u03A9")}
                                                 << "PLACE" << true << "" << true;
    QTest::newRow("a place that fits") << QStringList{QStringLiteral("PLACE=V\u00E4ntrum \u00D6st")} << "PLACE"
                                       << false << QStringLiteral("V\u00E4ntrum \u00D6st") << false;
    // A refused entry in any letter case gives the warning and an empty result even when a later
    // entry would fit.
    QTest::newRow("refused in any letter case") << QStringList{"name=a:b", "NAME=ok"} << "NAME" << false << ""
                                                << true;
    QTest::newRow("a name that fits") << QStringList{QStringLiteral("NAME=V\u00E4ntrum \u20AC")} << "NAME" << true
                                      << QStringLiteral("V\u00C4NTRUM \u20AC") << false;
    // Other parameters may hold colons, since they are not checked.
    QTest::newRow("other parameters are not checked") << QStringList{"CALLLIST=3:0:1:1"} << "CALLLIST" << true
                                                      << "3:0:1:1" << false;
}

void TestClientIdentity::paramValue()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(bool, upperCase);
    QFETCH(QString, expected);
    QFETCH(bool, refused);

    TempSettings temp;
    // ignoreMessage also makes the test fail if the expected warning, with the name upper-cased,
    // is never emitted.
    if (refused)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^The start parameter %1=.* is ignored").arg(name.toUpper())));
    ClientIdentity identity(temp.settings(), arguments);
    QCOMPARE(identity.GetParamValue(name, upperCase), expected);
}

void TestClientIdentity::subKey_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // The path becomes a key by turning each slash, backslash and space into an underscore and
    // dropping the drive colon. A trailing separator is ignored except for the root, and one
    // backslash is appended.
    QTest::newRow("Linux folder with a space") << "/opt/TESK klinik/" << "_opt_TESK_klinik\\";
    QTest::newRow("without trailing separator") << "/opt/TESK klinik" << "_opt_TESK_klinik\\";
    QTest::newRow("Windows folder") << "C:\\Program Files\\TESK\\" << "C_Program_Files_TESK\\";
    QTest::newRow("Swedish letters") << "D:\\Kliniken\\Vänt rum\\" << "D_Kliniken_Vänt_rum\\";
    QTest::newRow("root") << "/" << "_\\";
    QTest::newRow("backslash inside a Linux name") << "/srv/a\\b/" << "_srv_a_b\\";
}

void TestClientIdentity::subKey()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(SettingsSubKeyFor(path), expected);
}

void TestClientIdentity::installationPaths()
{
    QTemporaryDir dir;
    const QString work = dir.filePath("TESK klinik");
    QVERIFY(QDir().mkpath(work));
    const QString before = QDir::currentPath();
    // The old data home is saved so that both it and the working directory can be restored.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
    QVERIFY(QDir::setCurrent(work));

    const InstallationPaths paths = InitInstallationPaths();

    // Both are restored before any comparison, so a failing check leaves the process state
    // unchanged.
    QDir::setCurrent(before);
    qputenv("XDG_DATA_HOME", oldData);

    // Paths are compared in canonical form, with CurrentPath expected to end in a slash.
    const QString canonical = QDir(work).canonicalPath();
    QCOMPARE(paths.CurrentPath, canonical + "/");
    QCOMPARE(paths.SettingsSubKey, SettingsSubKeyFor(canonical));
    QVERIFY(paths.SettingsSubKey.endsWith("_TESK_klinik\\"));
    // The download folder sits at fixed subfolders under the data home and must already exist
    // after the call.
    QCOMPARE(paths.DownloadPath, dir.filePath("data") + "/Norvalis/TESK/");
    QVERIFY(QDir(paths.DownloadPath).exists());
}

void TestClientIdentity::workingDirectoryGone()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath("gone");
    QVERIFY(QDir().mkpath(gone));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(gone));
    // The process is left inside a folder that no longer exists.
    QVERIFY(QDir().rmdir(gone));

    QString message;
    try {
        InitInstallationPaths();
    } catch (const std::runtime_error& e) {
        message = QString::fromUtf8(e.what());
    }
    QDir::setCurrent(before);
    // The missing working directory is reported as a std::runtime_error with this message.
    QCOMPARE(message, QStringLiteral("Unable to get Current path"));
}

QTEST_GUILESS_MAIN(TestClientIdentity)
#include "test_clientidentity.moc"
