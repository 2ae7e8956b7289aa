#include "common/BuildHandover.h"
#include "common/ClientIdentity.h"
#include "common/UpdateClient.h"
#include "display/connection/CallListModel.h"
#include "display/connection/MessageDispatcher.h"
#include "display/connection/ServerConnection.h"
#include "common/ui/WidgetMessages.h"
#include "platform/SingleInstance.h"

#include "../connection/WiredDisplay.h"
#include "FakeServer.h"
#include "SimulatorProcess.h"
#include "TempSettings.h"
#include "UpdateFixture.h"

#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUuid>

using namespace tesk;
using namespace tesk::test;

namespace {

// The helper carries this build's version record.
const int HelperNumber = UpdateClient::VersionNumber(QStringLiteral(TESK_VERSION_STRING));
const QString VerifyFailed = QStringLiteral("Den nya versionen kunde inte verifieras och har inte startats.");
const QString SaveFailed =
    QStringLiteral("Det fanns en ny version tillg\u00E4nglig. Den gick dock inte att spara ner i katalogen \r");
const QString NoBuild = QStringLiteral("Servern svarade med f\u00F6ljande fel: Det finns ingen ny version av TESKVistor "
                                       "p\u00E5 servern.");

QMap<QString, QString> ReadHelperOutput(const QString& path)
{
    QMap<QString, QString> lines;
    QStringList args;
    for (const QString& line : QString::fromUtf8(ReadFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.left(eq) == QLatin1String("arg"))
            args << line.mid(eq + 1);
        else
            lines.insert(line.left(eq), line.mid(eq + 1));
    }
    lines.insert(QStringLiteral("args"), args.join(QLatin1Char('\n')));
    return lines;
}

} // namespace

class TestUpdateEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void updateAtFirstConnection_data();
    void updateAtFirstConnection();
    void handOver_data();
    void handOver();
    void updateServerErrorBoxLeftOpen();

private:
    QByteArray m_helper;
};

void TestUpdateEndToEnd::initTestCase()
{
    m_helper = ReadFile(QStringLiteral(TESK_UPDATE_HELPER_PATH));
    QVERIFY(!m_helper.isEmpty());
    QVERIFY(HelperNumber > 11015);
}

void TestUpdateEndToEnd::updateAtFirstConnection_data()
{
    QTest::addColumn<QStringList>("serverOptions"); // besides port, quiet and the builds folder
    QTest::addColumn<bool>("builds");               // the server holds the helper as TESKVistor
    QTest::addColumn<bool>("announce");             // CHECKVERSION names the helper's version
    QTest::addColumn<QString>("storedBefore");      // "", "helper" or "other"
    QTest::addColumn<bool>("downloadWritable");
    QTest::addColumn<int>("transferMs");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("message"); // the one box shown, by its start; empty: none

    QTest::newRow("no CHECKVERSION: up to date, the handshake goes on")
        << QStringList{} << true << false << "" << true << 20000 << false << QString();
    QTest::newRow("newer: fetched in many reads, stored, verified, started")
        << QStringList{} << true << true << "" << true << 20000 << true << QString();
    QTest::newRow("stored build of the announced version: started without asking")
        << QStringList{} << false << true << "helper" << true << 20000 << true << QString();
    QTest::newRow("stored build of another version: fetched anew")
        << QStringList{} << true << true << "other" << true << 20000 << true << QString();
    QTest::newRow("transfer cut short: nothing started")
        << QStringList{"--truncate-builds"} << true << true << "" << true << 20000 << false << QString();
    QTest::newRow("file of another version: deleted, nothing started")
        << QStringList{"--build-version", "0.9.0.0"} << true << true << "" << true << 20000 << false << VerifyFailed;
    QTest::newRow("file cannot be stored: nothing started")
        << QStringList{} << true << true << "" << false << 20000 << false << SaveFailed;
    QTest::newRow("no build on the server: its error is shown, ends by the limit")
        << QStringList{} << false << true << "" << true << 600 << false << NoBuild;
}

void TestUpdateEndToEnd::updateAtFirstConnection()
{
    QFETCH(QStringList, serverOptions);
    QFETCH(bool, builds);
    QFETCH(bool, announce);
    QFETCH(QString, storedBefore);
    QFETCH(bool, downloadWritable);
    QFETCH(int, transferMs);
    QFETCH(bool, started);
    QFETCH(QString, message);

    UpdateFolders folders(downloadWritable);
    QTemporaryDir buildsDir;
    QVERIFY(buildsDir.isValid());
    if (builds)
        QVERIFY(WriteFile(buildsDir.filePath(UpdateFolders::ProgramName), m_helper));
    if (storedBefore == QLatin1String("helper"))
        QVERIFY(WriteFile(folders.storedBuild(), m_helper));
    else if (storedBefore == QLatin1String("other"))
        QVERIFY(WriteFile(folders.storedBuild(), FakeBuild(QStringLiteral("1.0.0.0"))));

    // The simulator: call server and update server in one.
    QStringList args{"--port", "0", "--listen", "127.0.0.1", "--quiet", "--file-gap", "100"};
    if (builds)
        args << "--builds" << buildsDir.path();
    if (announce)
        args << "--setting" << QStringLiteral("CHECKVERSION;TESKVistor;%1").arg(HelperNumber);
    args += serverOptions;
    QProcess server;
    QString out;
    const quint16 port = StartSimulator(server, QStringLiteral(TESK_CALLSERVER_PATH), args, &out);
    QVERIFY2(port != 0, qPrintable(out));

    const QStringList programArguments{"NAME=Visning E2E", "PLACE=Rum 3", "COLOR=255"};
    const QString helperOut = folders.dir.filePath(QStringLiteral("helper-out.txt"));
    qputenv("TESK_UPDATE_HELPER_OUT", helperOut.toLocal8Bit());

    UpdateClient::Options options;
    options.waits = {5000, 5000, transferMs};
    options.programPath = folders.programPath;
    int starts = 0;
    options.startProgram = [&](const QString& program, const QStringList& arguments, const QString& wd) {
        ++starts;
        return QProcess::startDetached(program, arguments, wd);
    };
    {
        WiredDisplay d(port, programArguments);
        ServerConnection& connection = d.connection;
        const RecordingMessages& messages = d.messages;
        UpdateClient update(d.temp.settings(), d.identity, d.messages, folders.paths, options);
        connection.setUpdateCheck(UpdateCheckOf(update));
        QSignalSpy closeRequested(&connection, &ServerConnection::closeProgramRequested);
        QSignalSpy progress(&update, &UpdateClient::transferProgressChanged);

        connection.Start();
        if (started) {
            QVERIFY(waitUntil([&] { return !closeRequested.isEmpty(); }, 30000));
            QVERIFY(!connection.isConnected());
            QCOMPARE(starts, 1);
            QVERIFY(waitUntil([&] { return QFileInfo::exists(helperOut); }, 10000));
            const auto run = ReadHelperOutput(helperOut);
            QCOMPARE(run.value(QStringLiteral("args")).split(QLatin1Char('\n')),
                     QStringList{"RESTARTING=1"} + programArguments);
            QCOMPARE(QFileInfo(run.value(QStringLiteral("cwd"))).canonicalFilePath(),
                     QFileInfo(folders.paths.CurrentPath).canonicalFilePath());
            // Exactly the file's bytes, tags and markers gone.
            QVERIFY(ReadFile(folders.storedBuild()) == m_helper);
            if (storedBefore != QLatin1String("helper"))
                QVERIFY2(progress.size() >= 3, "the build should arrive in several reads");
        } else {
            QVERIFY(waitUntil([&] { return connection.statusText() == QLatin1String("Ansluten"); }, 30000));
            QVERIFY(closeRequested.isEmpty());
            QCOMPARE(starts, 0);
            QVERIFY(!QFileInfo::exists(helperOut));
            if (storedBefore.isEmpty())
                QVERIFY(!QFileInfo::exists(folders.storedBuild()));
        }
        if (message.isEmpty()) {
            QCOMPARE(messages.infos, QStringList());
        } else {
            QCOMPARE(messages.infos.size(), 1);
            QVERIFY2(messages.infos.first().startsWith(message), qPrintable(messages.infos.first()));
        }
        if (!announce)
            QCOMPARE(update.UpdateState(), 1);
        QVERIFY(waitUntil([&] { return update.UpdateServerVersion() == QLatin1String("1.10.4"); }, 5000)
                || started);
        d.stop();
    }
    qunsetenv("TESK_UPDATE_HELPER_OUT");
    StopSimulator(server);
}

// One start of the program against the simulator, as far as the update
// goes: the connection, the dispatcher, the update client and the hand-over.
struct ProgramStart {
    ProgramStart(quint16 port, TempSettings& settings, const UpdateFolders& folders, int handoverLimitMs, int& starts)
        : handover(handoverLimitMs)
        , display(port, {"NAME=Visning E2E"}, restartOn(settings))
        , connection(display.connection)
    {
        UpdateClient::Options options;
        options.waits = {5000, 5000, 20000};
        options.programPath = folders.programPath;
        options.handover = &handover;
        // Started the way the program does, so that the hand-over knows the
        // process.
        options.startProgram = [this, &starts](const QString& program, const QStringList& arguments,
                                               const QString& wd) {
            ++starts;
            return handover.startDetached(program, arguments, wd);
        };
        update = std::make_unique<UpdateClient>(display.temp.settings(), display.identity, display.messages,
                                                folders.paths, options);
        connection.setUpdateCheck(UpdateCheckOf(*update));
    }
    ~ProgramStart() { display.stop(); }

    // Every start on the same machine's settings.
    static WiredDisplay::Options restartOn(TempSettings& settings)
    {
        WiredDisplay::Options o;
        o.settings = &settings;
        return o;
    }

    BuildHandover handover;
    WiredDisplay display;
    ServerConnection& connection;
    std::unique_ptr<UpdateClient> update;
};

void TestUpdateEndToEnd::handOver_data()
{
    QTest::addColumn<bool>("reportsUp");
    QTest::newRow("a build that exits at once: refused, this program goes on") << false;
    QTest::newRow("a build that reports it is up: this program ends") << true;
}

// The build the simulator hands out has the announced version record but
// is the test helper, which exits at once. Only a build that reports that it
// is up (over the single-instance channel) may end this program; one that
// does not within the limit (shortened here) is refused for good: this
// program stays connected, says why, and a later start does not start that
// file again, while another file of the same version is tried afresh.
void TestUpdateEndToEnd::handOver()
{
    QFETCH(bool, reportsUp);
    UpdateFolders folders;
    QTemporaryDir buildsDir;
    QVERIFY(buildsDir.isValid());
    const QString offered = buildsDir.filePath(UpdateFolders::ProgramName);
    QVERIFY(WriteFile(offered, m_helper));
    QProcess server;
    QString out;
    const quint16 port = StartSimulator(
        server, QStringLiteral(TESK_CALLSERVER_PATH),
        {"--port", "0", "--listen", "127.0.0.1", "--quiet", "--builds", buildsDir.path(), "--setting",
         QStringLiteral("CHECKVERSION;TESKVistor;%1").arg(HelperNumber)},
        &out);
    QVERIFY2(port != 0, qPrintable(out));

    TempSettings settings;
    const QString helperOut = folders.dir.filePath(QStringLiteral("helper-out.txt"));
    qputenv("TESK_UPDATE_HELPER_OUT", helperOut.toLocal8Bit());
    const auto unset = qScopeGuard([] { qunsetenv("TESK_UPDATE_HELPER_OUT"); });
    // The single-instance channel of this program and of the new build.
    QTemporaryDir lockDir;
    const QString instanceName = QStringLiteral("TESK_WVistor_e2e_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    SingleInstance running(instanceName, nullptr, lockDir.path());
    QVERIFY(running.tryAcquire());

    int starts = 0;
    {
        // Long enough for any machine when the build reports; short when
        // it does not, since that wait is the point.
        ProgramStart first(port, settings, folders, reportsUp ? 60000 : 300, starts);
        connect(&running, &SingleInstance::newBuildUp, &first.handover, &BuildHandover::newBuildUp);
        QSignalSpy closeRequested(&first.connection, &ServerConnection::closeProgramRequested);
        QSignalSpy handedOver(&first.handover, &BuildHandover::handedOver);
        QSignalSpy refused(&first.handover, &BuildHandover::refused);
        if (!reportsUp)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not report that it is up")));

        first.connection.Start();
        QVERIFY(waitUntil([&] { return QFileInfo::exists(helperOut); }, 30000)); // started, and gone again
        QCOMPARE(starts, 1);
        // Started, but this program goes on: still connected, handshake done.
        QVERIFY(waitUntil([&] { return first.connection.statusText() == QLatin1String("Ansluten"); }, 10000));
        QVERIFY(closeRequested.isEmpty());

        if (reportsUp) {
            QVERIFY(first.handover.isWaiting());
            SingleInstance newBuild(instanceName, nullptr, lockDir.path());
            QVERIFY(!newBuild.tryAcquire());
            newBuild.reportUp();
            QVERIFY(waitUntil([&] { return handedOver.count() == 1; }, 10000));
            QVERIFY(refused.isEmpty());
            QVERIFY(!QFileInfo::exists(BuildHandover::RefusalFile(folders.storedBuild())));
            return;
        }
        QVERIFY(waitUntil([&] { return refused.count() == 1; }, 10000));
        QVERIFY(handedOver.isEmpty());
        // The helper has exited: the text says so.
        QCOMPARE(refused.first().first().toString(),
                 BuildHandover::RefusedText(HelperNumber, BuildHandover::Refusal::Exited, first.handover.limitMs()));
        QVERIFY(refused.first().first().toString().contains(QStringLiteral("startade inte")));
        QVERIFY(first.connection.isConnected());
        QCOMPARE(first.connection.statusText(), QStringLiteral("Ansluten"));
        QVERIFY(QFileInfo::exists(BuildHandover::RefusalFile(folders.storedBuild())));
        // A report long after the limit does not end this program.
        first.handover.newBuildUp();
        QVERIFY(handedOver.isEmpty());
    }

    QFile::remove(helperOut);
    {
        // The next start of the program: the stored build of the announced
        // version is there, but it is the one that never came up.
        ProgramStart second(port, settings, folders, 300, starts);
        // Once for the stored file, once for the same file fetched anew.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("it is not started again")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("it is not started again")));
        second.connection.Start();
        QVERIFY(waitUntil([&] { return second.connection.statusText() == QLatin1String("Ansluten"); }, 30000));
        QCOMPARE(starts, 1);
        QVERIFY(!second.handover.isWaiting());
        QVERIFY(!QFileInfo::exists(helperOut));
    }

    {
        // The server now offers another file of the same version.
        QVERIFY(WriteFile(offered, m_helper + QByteArray("\n(rebuilt)\n")));
        ProgramStart third(port, settings, folders, 60000, starts);
        third.connection.Start();
        QVERIFY(waitUntil([&] { return starts == 2; }, 30000));
        QVERIFY(third.handover.isWaiting());
        QVERIFY(waitUntil([&] { return QFileInfo::exists(helperOut); }, 10000));
    }
    StopSimulator(server);
}

// The update server reports an error: its box stays on screen, never
// closed here, and the display goes on to its version request and its calls.
void TestUpdateEndToEnd::updateServerErrorBoxLeftOpen()
{
    UpdateFolders folders(true);
    QProcess server;
    QString out;
    const quint16 port = StartSimulator(
        server, QStringLiteral(TESK_CALLSERVER_PATH),
        {"--port", "0", "--listen", "127.0.0.1", "--quiet", "--setting",
         QStringLiteral("CHECKVERSION;TESKVistor;%1").arg(HelperNumber)},
        &out);
    QVERIFY2(port != 0, qPrintable(out));

    WidgetMessages boxes;
    UpdateClient::Options options;
    options.waits = {5000, 5000, 600};
    options.programPath = folders.programPath;
    options.startProgram = [](const QString&, const QStringList&, const QString&) { return false; };
    {
        WiredDisplay::Options displayOptions;
        displayOptions.boxes = &boxes;
        WiredDisplay d(port, {"AUTOREGISTER=1", "NAME=Visning E2E", "PLACE=Rum 3", "COLOR=255", "CALLLIST=3:0:1:1:2:2"},
                       displayOptions);
        ServerConnection& connection = d.connection;
        UpdateClient update(d.temp.settings(), d.identity, boxes, folders.paths, options);
        connection.setUpdateCheck(UpdateCheckOf(update));

        connection.Start();
        QVERIFY(waitUntil([&] { return connection.statusText() == QLatin1String("Ansluten"); }, 30000));
        QVERIFY(waitUntil([&] { return d.model.CallList.size() == 3; }, 10000));
        const QList<QMessageBox*> open = boxes.presenter().openBoxes();
        QCOMPARE(open.size(), 1);
        QVERIFY2(open.first()->text().startsWith(NoBuild), qPrintable(open.first()->text()));
        QVERIFY(open.first()->isVisible());
        d.stop();
    }
    StopSimulator(server);
}

QTEST_MAIN(TestUpdateEndToEnd)
#include "test_update_e2e.moc"
