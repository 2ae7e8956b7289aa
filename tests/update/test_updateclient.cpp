/*
 * Unit tests of the update client against two in-process fake servers: a call server that answers
 * settings reads from a table, and an update server that answers the version request and sends a
 * build reply in timed pieces. Each test builds a Rig, sets its server table, reads and flags,
 * then calls RunCheck. RunCheck first prefetches the settings the client names and waits until
 * they settle, then starts the check and waits for checkFinished. Afterwards the tests inspect the
 * client's state, what the fake update server received, the recorded starts, the stored build and
 * the recorded messages.
 */
#include "common/ClientIdentity.h"
#include "common/SettingsStore.h"
#include "common/UpdateClient.h"
#include "protocol/Codepage.h"
#include "protocol/Commands.h"
#include "protocol/Framing.h"

#include "FakeServer.h"
#include "RecordingMessages.h"
#include "TempSettings.h"
#include "UpdateFixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tesk;
using namespace tesk::test;

using Reads = QList<QByteArray>;
using SettingsMap = QMap<QString, QString>; // "Section/Key" -> value on the call server

namespace {

const QString NewVersion = QStringLiteral("1.12.0.0");
const QString NewNumber = QStringLiteral("11200");
// Head and Tail wrap a file reply as start marker plus opening tag and closing tag plus end
// marker; fileReply_data shows that other orders are read as well.
const QByteArray Head = "#DATASTART#\xA4RETNEWCLIENT:";
const QByteArray Tail = ":RETNEWCLIENT\xA4#DATAEND#";
// Compared by prefix against the first recorded information box, so any text after them does not
// matter.
const QString VerifyFailed = QStringLiteral("Den nya versionen kunde inte verifieras och har inte startats.");
const QString StartFailed = QStringLiteral("Den nya versionen kunde inte startas.");

// One recorded call of startProgram, so a test can check program, arguments and working directory
// without starting anything.
struct Started {
    QString program;
    QStringList arguments;
    QString workingDirectory;
};

// The call server (answers the settings reads from a table), the update
// server (answers GETSERVERVERSION and, for GETNEWCLIENT, sends the reads
// it is given one by one), and an update client between them.
// The check as the connection runs it: its settings fetched from the call
// server first (a check reads them without waiting), then the check to its
// end. False when it cannot start (one is running).
bool FetchCheckSettings(SettingsStore& settings, UpdateClient& client)
{
    // Each key the client lists is prefetched with its own serverOnly flag and collected, so that
    // WhenSettled waits for exactly these keys; false if they have not settled within 30 s.
    QList<SettingKey> keys;
    for (const UpdateClient::SettingRead& read : client.SettingsRead()) {
        settings.Prefetch(read.key, read.serverOnly);
        keys.append(read.key);
    }
    bool settled = false;
    settings.WhenSettled(keys, &client, [&settled] { settled = true; });
    return waitUntil([&] { return settled; }, 30000);
}

// False has four causes: the settings never settle, StartCheck refuses, no end comes within 120 s,
// or the check itself reports false; tests that expect false cannot tell these apart.
bool RunCheck(SettingsStore& settings, UpdateClient& client)
{
    if (!FetchCheckSettings(settings, client))
        return false;
    // The spy must exist before StartCheck, since a QSignalSpy records only signals emitted after
    // it was made.
    QSignalSpy finished(&client, &UpdateClient::checkFinished);
    if (!client.StartCheck())
        return false;
    if (!waitUntil([&] { return !finished.isEmpty(); }, 120000))
        return false;
    return finished.first().first().toBool();
}

// Fields read by the responders (serverSettings, versionAnswer, fileReads, closeAfterReads,
// readGapMs, startSucceeds) are looked up when a request arrives, so a test may set them after
// construction and before the check runs.
struct Rig {
    TempSettings temp;
    FakeServer main;
    FakeServer update;
    RecordingMessages messages;
    ClientIdentity identity;
    UpdateFolders folders;
    // Keys are the last backslash part of the requested section, a slash, then the key; a key not
    // in the table is answered with an empty value.
    SettingsMap serverSettings;
    // Answer to GETSERVERVERSION; fileReply_data passes an empty one where the version answer
    // comes inside the file reads instead.
    QByteArray versionAnswer = "\xA4RETSERVERVERSION:1.10.4:RETSERVERVERSION\xA4";
    // Raw pieces of the reply to GETNEWCLIENT, sent one per timer by sendFileReads.
    Reads fileReads;
    // When set, the fake update server drops the client one gap after the last read.
    bool closeAfterReads = false;
    // Room for a busy machine to read each piece on its own.
    int readGapMs = 100;
    // What the recording startProgram returns, to make the start of a stored build fail.
    bool startSucceeds = true;
    QList<Started> started;
    // Made in the constructor body, after both servers listen, because the update port must be in
    // serverSettings first.
    std::unique_ptr<UpdateClient> client;

    // Of the three waits, the first is the connect limit (unreachableUpdateServer expects at least
    // 250 ms with 300) and the third is the transfer limit that the tests vary.
    explicit Rig(bool downloadWritable = true, UpdateClient::Waits waits = {300, 1500, 5000},
                 qsizetype maxReplyBytes = UpdateClient::MaxReplyBytes)
        : temp(TempSettings::Options{QStringLiteral("TESTMACHINE"), 1000, QStringLiteral("_test_TESK\\"), true, true})
        , identity(temp.settings(), {QStringLiteral("NAME=Visning 1"), QStringLiteral("PLACE=Rum 3")})
        , folders(downloadWritable)
    {
        identity.ClientType = TTESKClientType::ctShow;
        main.listen();
        update.listen();
        // The client finds the fake update server only through this call server setting;
        // unreachableUpdateServer overwrites it with a port where nothing listens.
        serverSettings.insert(QStringLiteral("ServerSettings/UpdateServerPort"), QString::number(update.port()));
        main.setResponder([this](const QString& frame) -> QString {
            // Frames other than GETINITEXT get no answer from the call server.
            const auto cut = FindFrame(frame, cmd::GETINITEXT);
            if (!cut)
                return {};
            // Only the last backslash part of the section counts, so any leading path in the
            // requested section is ignored.
            const QString section = cut->field(1).section(QLatin1Char('\\'), -1);
            const QString key = section + QLatin1Char('/') + cut->field(2);
            // This key alone gets no reply at all, where every other key gets a RETINITEXT, empty
            // if the table lacks it.
            if (key == QLatin1String("CHECKVERSION/SILENT"))
                return {};
            // With no CHECKVERSION/TESKVistor in the table the answer is empty, which
            // decisions_data expects to be read as up to date.
            return ComposeFrame(cmd::RETINITEXT, {serverSettings.value(key)});
        });
        update.setResponder([this](const QString& frame) -> QString {
            // The answer is converted with FromAnsi before it is sent, so the raw bytes of
            // versionAnswer reach the client as written.
            if (frame.contains(OpeningTag(cmd::GETSERVERVERSION)))
                return FromAnsi(versionAnswer);
            // The responder itself returns nothing here; the reply to GETNEWCLIENT consists only
            // of the timed fileReads.
            if (frame.contains(OpeningTag(cmd::GETNEWCLIENT)))
                sendFileReads();
            return {};
        });
        // The temporary settings store reads from this fake call server, so the check's settings
        // come from serverSettings.
        temp.connectTo(main);

        UpdateClient::Options options;
        options.waits = waits;
        options.programPath = folders.programPath;
        options.maxReplyBytes = maxReplyBytes;
        // A fixed screen centre lets unreachableUpdateServer compare the balloon's target point
        // with (640, 400).
        options.screenCentre = [] { return QPoint(640, 400); };
        // Records the start instead of running a process and reports startSucceeds as its outcome.
        options.startProgram = [this](const QString& program, const QStringList& arguments, const QString& wd) {
            started.append({program, arguments, wd});
            return startSucceeds;
        };
        client = std::make_unique<UpdateClient>(temp.settings(), identity, messages, folders.paths, options);
    }

    // Read i leaves at readGapMs times (i + 1): with 100 ms and three reads at 100, 200 and 300
    // ms, and with closeAfterReads the drop at 400 ms.
    void sendFileReads()
    {
        // Apart in time, so that each arrives as a read of its own.
        for (int i = 0; i < fileReads.size(); ++i) {
            // The piece is copied into the lambda, so later changes to fileReads do not alter a
            // send already scheduled.
            const QByteArray bytes = fileReads.at(i);
            // The timers have the update server as context, so they are dropped when the server
            // goes.
            QTimer::singleShot(readGapMs * (i + 1), &update, [this, bytes] { update.sendRaw(bytes); });
        }
        if (closeAfterReads)
            QTimer::singleShot(readGapMs * (fileReads.size() + 1), &update, [this] { update.dropClient(); });
    }

    // True if any GETNEWCLIENT frame reached the fake update server, whatever came of it.
    bool askedForBuild() const { return update.received().contains(OpeningTag(cmd::GETNEWCLIENT)); }
};

} // namespace

class TestUpdateClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionNumbers_data();
    void versionNumbers();
    void decisions_data();
    void decisions();
    void fileReply_data();
    void fileReply();
    void buildOfVersion1000_data();
    void buildOfVersion1000();
    void textReplies_data();
    void textReplies();
    void unreachableUpdateServer();
    void updateServerNamedByTheCallServer_data();
    void updateServerNamedByTheCallServer();
    void nestedCheckRefused();
    void messagesComeAfterTheCheck();
    void mistypedUpdateServerAddress();
};

// Anything but numeric parts that fit gives 1000: no version text, an empty string, letters or
// parts too large for a number.
void TestUpdateClient::versionNumbers_data()
{
    QTest::addColumn<QString>("productVersion");
    QTest::addColumn<int>("number");
    QTest::newRow("four parts") << "1.10.1.5" << 11015;
    QTest::newRow("no version information") << "<info not available>" << 1000;
    QTest::newRow("empty") << "" << 1000;
    QTest::newRow("letters") << "1.2b" << 1000;
    QTest::newRow("too large for a number") << "99999.99999.99999" << 1000;
}

void TestUpdateClient::versionNumbers()
{
    QFETCH(QString, productVersion);
    QFETCH(int, number);
    QCOMPARE(UpdateClient::VersionNumber(productVersion), number);
}

// In these rows, state 1 goes with no newer version and state 2 with an announced newer one;
// starts counts recorded calls of startProgram.
void TestUpdateClient::decisions_data()
{
    QTest::addColumn<SettingsMap>("settings");
    QTest::addColumn<QByteArray>("storedBefore"); // at the stored build's place; empty: none
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("asksForBuild");
    QTest::addColumn<int>("starts");

    // 11200 is newer than the running build, which the "equals" row shows reads as 11015 in this
    // rig.
    const SettingsMap newer{{QStringLiteral("CHECKVERSION/TESKVistor"), NewNumber}};
    QTest::newRow("no CHECKVERSION anywhere: up to date")
        << SettingsMap{} << QByteArray() << false << 1 << false << 0;
    QTest::newRow("CHECKVERSION equals the running build")
        << SettingsMap{{QStringLiteral("CHECKVERSION/TESKVistor"), QStringLiteral("11015")}} << QByteArray() << false
        << 1 << false << 0;
    // A number that cannot be read counts as the running version, so nothing is fetched.
    QTest::newRow("CHECKVERSION not a number: the running version")
        << SettingsMap{{QStringLiteral("CHECKVERSION/TESKVistor"), QStringLiteral("11x")}} << QByteArray() << false
        << 1 << false << 0;
    // A stored build that matches the announcement is started at once, without GETNEWCLIENT, and
    // the check reports true.
    QTest::newRow("stored build of the announced version: started without asking")
        << newer << FakeBuild(NewVersion) << true << 2 << false << 1;
    QTest::newRow("stored build of another version: fetched anew")
        << newer << FakeBuild(QStringLiteral("1.11.0.0")) << false << 2 << true << 0;
}

void TestUpdateClient::decisions()
{
    QFETCH(SettingsMap, settings);
    QFETCH(QByteArray, storedBefore);
    QFETCH(bool, result);
    QFETCH(int, state);
    QFETCH(bool, asksForBuild);
    QFETCH(int, starts);

    // A build asked for never comes: the transfer ends by its limit.
    Rig rig(true, {300, 1500, 300});
    // Each row's entries are added to the rig's table, which already holds the update server port.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        rig.serverSettings.insert(it.key(), it.value());
    if (!storedBefore.isEmpty())
        QVERIFY(WriteFile(rig.folders.storedBuild(), storedBefore));

    QCOMPARE(RunCheck(rig.temp.settings(), *rig.client), result);
    QCOMPARE(rig.client->UpdateState(), state);
    // The version request goes out in every row, including those where no update is due.
    QVERIFY(rig.update.waitForReceived(OpeningTag(cmd::GETSERVERVERSION)));
    QCOMPARE(rig.askedForBuild(), asksForBuild);
    QCOMPARE(rig.started.size(), starts);
    if (starts) {
        // The start uses the stored build's path, RESTARTING=1 followed by the identity's
        // arguments, and the CurrentPath folder as working directory.
        QCOMPARE(rig.started.first().program, rig.folders.storedBuild());
        QCOMPARE(rig.started.first().arguments,
                 (QStringList{QStringLiteral("RESTARTING=1"), QStringLiteral("NAME=Visning 1"),
                              QStringLiteral("PLACE=Rum 3")}));
        QCOMPARE(rig.started.first().workingDirectory, rig.folders.paths.CurrentPath);
        QVERIFY(QFileInfo(rig.folders.storedBuild()).isExecutable());
        // A program file that only its owner may start.
        QCOMPARE(QFile::permissions(rig.folders.storedBuild()) & (QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }
    // None of these rows shows an information box.
    QCOMPARE(rig.messages.infos, QStringList());
    // Once checkFinished has come, isChecking is false again.
    QVERIFY(!rig.client->isChecking());
}

void TestUpdateClient::fileReply_data()
{
    QTest::addColumn<Reads>("reads");
    QTest::addColumn<QByteArray>("versionAnswer"); // the answer to GETSERVERVERSION on its own
    QTest::addColumn<bool>("closeAfter");          // the server goes away after the reads
    QTest::addColumn<bool>("downloadWritable");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<int>("transferMs");
    QTest::addColumn<qsizetype>("maxReplyBytes");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("stored"); // the stored build afterwards; empty: none
    QTest::addColumn<QString>("message");   // the one information box shown, by its start; empty: none
    QTest::addColumn<QString>("serverVersion");
    QTest::addColumn<bool>("endsByLimit"); // by the transfer limit, not by an event

    const QByteArray build = FakeBuild(NewVersion);
    const QByteArray version = "\xA4RETSERVERVERSION:1.10.4:RETSERVERVERSION\xA4";
    // The client's own reply bound, so only the row that passes 8192 limits the size.
    const qsizetype noBound = UpdateClient::MaxReplyBytes;
    const QString saveFailed = QStringLiteral("Det fanns en ny version tillg\u00E4nglig. Den gick dock inte att spara ner "
                                              "i katalogen \r");

    // Pieces of 512, 9000 and the rest of the build, then Tail on its own; progress should be
    // reported for several reads.
    QTest::newRow("marker and tag, file in pieces, closing tag right before the end marker")
        << Reads{Head + build.left(512), build.mid(512, 9000), build.mid(9512), Tail} << version << false << true
        << true << 5000 << noBound << true << build << QString() << "1.10.4" << false;
    // Tag before marker and end marker before closing tag are read as well.
    QTest::newRow("tag before marker, end marker before closing tag")
        << Reads{"\xA4RETNEWCLIENT:#DATASTART#" + build.left(100), build.mid(100) + "#DATAEND#:RETNEWCLIENT\xA4"}
        << version << false << true << true << 5000 << noBound << true << build << QString() << "1.10.4" << false;
    // With no separate version answer, the version that comes ahead of the file in the first read
    // is taken as the server version ("2.1.0") and kept out of the stored file.
    QTest::newRow("version answer ahead of the reply in its first read stays out of the file")
        << Reads{"\xA4RETSERVERVERSION:2.1.0:RETSERVERVERSION\xA4" + Head + build.left(512), build.mid(512) + Tail}
        << QByteArray() << false << true << true << 5000 << noBound << true << build << QString() << "2.1.0" << false;
    // The closing tag split over the last two reads is still found, and none of it is stored.
    QTest::newRow("closing tag split over the last two reads")
        << Reads{Head + build.left(512), build.mid(512) + ":RETNEW", "CLIENT\xA4#DATAEND#"} << version << false
        << true << true << 5000 << noBound << true << build << QString() << "1.10.4" << false;
    // Text after the end marker is ignored, so the stored file equals the build.
    QTest::newRow("text past the end marker is no part of the file")
        << Reads{Head + build.left(512), build.mid(512) + Tail + "\r\n  trailing"} << version << false << true
        << true << 5000 << noBound << true << build << QString() << "1.10.4" << false;
    // A whole reply in a single read is not taken as a file: the check waits out the 400 ms limit,
    // stores nothing and reports false.
    QTest::newRow("whole reply in one read is text: ends by the limit")
        << Reads{Head + build + Tail} << version << false << true << true << 400 << noBound << false << QByteArray()
        << QString() << "1.10.4" << true;
    {
        // The insertion at byte 4000 puts the text inside the file's bytes, not at the reply's
        // start, so no error box is expected.
        QByteArray withError = build;
        withError.insert(4000, "ERROR: not an error report");
        QTest::newRow("whole reply in one read with ERROR: among its bytes: shows nothing")
            << Reads{Head + withError + Tail} << version << false << true << true << 400 << noBound << false
            << QByteArray() << QString() << "1.10.4" << true;
    }
    // The second piece comes from another version, so the file fails verification, is deleted and
    // the verification text is shown.
    QTest::newRow("another version: deleted, not started")
        << Reads{Head + build.left(512), FakeBuild(QStringLiteral("1.11.9.9")).mid(512) + Tail} << version << false
        << true << true << 5000 << noBound << false << QByteArray() << VerifyFailed << "1.10.4" << false;
    // With a bound of 8192 the reply is already over it after the second read (512 + 9000 bytes),
    // so the file is dropped and the read error text is shown.
    QTest::newRow("larger than the bound: dropped")
        << Reads{Head + build.left(512), build.mid(512, 9000), build.mid(9512), Tail} << version << false << true
        << true << 5000 << qsizetype(8192) << false << QByteArray() << QStringLiteral("Error in UpdateSocketRead!\r\r")
        << "1.10.4" << false;
    // The server drops the client after 5512 bytes: nothing stored, no box, and not ended by the
    // limit.
    QTest::newRow("server goes away in the middle")
        << Reads{Head + build.left(512), build.mid(512, 5000)} << version << true << true << true << 5000 << noBound
        << false << QByteArray() << QString() << "1.10.4" << false;
    // The error report is shown after the server's prefix text instead of a build.
    QTest::newRow("error report instead of the build, then the server closes")
        << Reads{"ERROR: Ok\xE4nd klient"} << version << true << true << true << 5000 << noBound << false
        << QByteArray() << QStringLiteral("Servern svarade med f\u00F6ljande fel: Ok\u00E4nd klient") << "1.10.4"
        << false;
    // Besides the prefix, the whole text is checked in fileReply: prefix, download path, then "!".
    QTest::newRow("download folder cannot be written")
        << Reads{Head + build.left(512), build.mid(512) + Tail} << version << false << false << true << 5000
        << noBound << false << QByteArray() << saveFailed << "1.10.4" << false;
    // The build is stored and kept, but the failed start makes the check report false and shows
    // StartFailed.
    QTest::newRow("stored, but the start fails: runs on")
        << Reads{Head + build.left(512), build.mid(512) + Tail} << version << false << true << false << 5000
        << noBound << false << build << StartFailed << "1.10.4" << false;
}

void TestUpdateClient::fileReply()
{
    QFETCH(Reads, reads);
    QFETCH(QByteArray, versionAnswer);
    QFETCH(bool, closeAfter);
    QFETCH(bool, downloadWritable);
    QFETCH(bool, startSucceeds);
    QFETCH(int, transferMs);
    QFETCH(qsizetype, maxReplyBytes);
    QFETCH(bool, result);
    QFETCH(QByteArray, stored);
    QFETCH(QString, message);
    QFETCH(QString, serverVersion);
    QFETCH(bool, endsByLimit);

    // Connect limit 300, second wait 1500 and the row's transfer limit.
    Rig rig(downloadWritable, {300, 1500, transferMs}, maxReplyBytes);
    rig.serverSettings.insert(QStringLiteral("CHECKVERSION/TESKVistor"), NewNumber);
    rig.versionAnswer = versionAnswer;
    rig.fileReads = reads;
    rig.closeAfterReads = closeAfter;
    rig.startSucceeds = startSucceeds;
    QSignalSpy progress(rig.client.get(), &UpdateClient::transferProgressChanged);

    // Timed so that rows ending by the transfer limit can be told from rows ending early.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(RunCheck(rig.temp.settings(), *rig.client), result);
    const qint64 took = clock.elapsed();
    QCOMPARE(rig.client->UpdateTimedOut(), endsByLimit);
    // 50 ms slack allows for timer imprecision below the limit.
    if (endsByLimit)
        QVERIFY2(took >= transferMs - 50, qPrintable(QString::number(took)));
    // Each row announces a newer version, so the build is always asked for.
    QVERIFY(rig.askedForBuild());
    const QString storedPath = rig.folders.storedBuild();
    if (stored.isEmpty()) {
        QVERIFY(!QFileInfo::exists(storedPath));
    } else {
        // The size comparison gives readable numbers on failure before the full byte comparison.
        QCOMPARE(ReadFile(storedPath).size(), stored.size());
        QVERIFY(ReadFile(storedPath) == stored);
    }
    // Nothing but the stored build is left in the download folder.
    if (downloadWritable)
        QCOMPARE(QDir(rig.folders.paths.DownloadPath).entryList(QDir::Files), stored.isEmpty() ? QStringList()
                                                                                   : QStringList{"TESKVistor"});
    // A stored build afterwards means a start was attempted, even in the row where that start
    // fails.
    const bool expectStart = !stored.isEmpty();
    QCOMPARE(rig.started.size(), expectStart ? 1 : 0);
    if (expectStart) {
        QCOMPARE(rig.started.first().arguments,
                 (QStringList{QStringLiteral("RESTARTING=1"), QStringLiteral("NAME=Visning 1"),
                              QStringLiteral("PLACE=Rum 3")}));
        QCOMPARE(rig.started.first().workingDirectory, rig.folders.paths.CurrentPath);
        // The owner may run the stored build; the next check forbids group and others.
        QVERIFY(QFile::permissions(storedPath) & QFileDevice::ExeOwner);
        QCOMPARE(QFile::permissions(storedPath) & (QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }
    if (message.isEmpty()) {
        QCOMPARE(rig.messages.infos, QStringList());
    } else {
        QCOMPARE(rig.messages.infos.size(), 1);
        QVERIFY2(rig.messages.infos.first().startsWith(message), qPrintable(rig.messages.infos.first()));
        // Only the unwritable row checks the full text: prefix, download path and "!".
        if (!downloadWritable)
            QCOMPARE(rig.messages.infos.first(), message + rig.folders.paths.DownloadPath + QLatin1Char('!'));
    }
    // The server version may be set after the check has ended, so it is awaited.
    QVERIFY(waitUntil([&] { return rig.client->UpdateServerVersion() == serverVersion; }, 2000));
    // A server that closes after its reply ends the connection in order:
    // that is no connection error.
    QCOMPARE(rig.messages.balloons.size(), size_t(0));

    // The progress: how much had arrived while the file came, and an empty
    // text once it is over.
    if (!progress.isEmpty()) {
        // The first progress text starts with the fetching text; the last is empty once the
        // transfer is over.
        QVERIFY(progress.first().first().toString().startsWith(QStringLiteral("H\u00E4mtar ny version")));
        QCOMPARE(progress.last().first().toString(), QString());
    }
    // DataNotReady is false again after every row.
    QVERIFY(!rig.client->DataNotReady());
}

void TestUpdateClient::buildOfVersion1000_data()
{
    QTest::addColumn<QByteArray>("storedBefore"); // empty: none
    QTest::addColumn<Reads>("reads");             // the reply to GETNEWCLIENT
    QTest::addColumn<bool>("asksForBuild");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QStringList>("messages");

    // 1.0.0.0 reads as 1000, as does a file without version record.
    const QByteArray real = FakeBuild(QStringLiteral("1.0.0.0"));
    const QByteArray unrecorded = FileWithoutRecord();
    QTest::newRow("fetched file without a record: deleted, not started")
        << QByteArray() << Reads{Head + unrecorded.left(512), unrecorded.mid(512) + Tail} << true << false
        << QStringList{VerifyFailed};
    // The stored file without a record is not trusted, so the build is asked for; no reads come,
    // the 1000 ms limit ends the transfer, and no box is shown.
    QTest::newRow("stored file without a record: fetched anew, not started")
        << unrecorded << Reads{} << true << false << QStringList();
    QTest::newRow("fetched build of 1.0.0.0: started")
        << QByteArray() << Reads{Head + real.left(512), real.mid(512) + Tail} << true << true << QStringList();
    QTest::newRow("stored build of 1.0.0.0: started without asking")
        << real << Reads{} << false << true << QStringList();
}

void TestUpdateClient::buildOfVersion1000()
{
    QFETCH(QByteArray, storedBefore);
    QFETCH(Reads, reads);
    QFETCH(bool, asksForBuild);
    QFETCH(bool, started);
    QFETCH(QStringList, messages);

    // A 1000 ms transfer limit ends the rows where no reads come.
    Rig rig(true, {300, 1500, 1000});
    // Older than 1.0.0.0, so that 1000 is newer.
    QVERIFY(WriteFile(rig.folders.programPath, FakeBuild(QStringLiteral("0.9.9.9"), 3000)));
    rig.serverSettings.insert(QStringLiteral("CHECKVERSION/TESKVistor"), QStringLiteral("1000"));
    rig.fileReads = reads;
    if (!storedBefore.isEmpty())
        QVERIFY(WriteFile(rig.folders.storedBuild(), storedBefore));

    QCOMPARE(RunCheck(rig.temp.settings(), *rig.client), started);
    // 1000 is newer than the rewritten running program in every row, so the state is 2.
    QCOMPARE(rig.client->UpdateState(), 2);
    QCOMPARE(rig.askedForBuild(), asksForBuild);
    QCOMPARE(rig.started.size(), started ? 1 : 0);
    // A fetch that is not started leaves no stored file behind.
    if (storedBefore.isEmpty() && !started)
        QVERIFY(!QFileInfo::exists(rig.folders.storedBuild()));
    QCOMPARE(rig.messages.infos, messages);
}

void TestUpdateClient::textReplies_data()
{
    // Each piece is sent as a read of its own, after the version request arrives.
    QTest::addColumn<Reads>("reads"); // the answer to GETSERVERVERSION, read by read
    QTest::addColumn<QString>("serverVersion");
    QTest::addColumn<QStringList>("messages");

    // Without markers the frame alone gives the version.
    QTest::newRow("version answer") << Reads{"\xA4RETSERVERVERSION:1.10.4:RETSERVERVERSION\xA4"} << "1.10.4"
                                    << QStringList();
    // The version frame may be split between reads and wrapped in markers; the pieces are joined
    // before it is read.
    QTest::newRow("version answer in markers over two reads")
        << Reads{"#DATASTART#\xA4RETSERVERVERSION:1.1", "0.7:RETSERVERVERSION\xA4#DATAEND#"} << "1.10.7"
        << QStringList();
    // An error of 001 is silent; the version answer that follows is still read.
    QTest::newRow("ERROR: 001 shows nothing")
        << Reads{"ERROR: 001", "\xA4RETSERVERVERSION:1.10.4:RETSERVERVERSION\xA4"} << "1.10.4" << QStringList();
    // Other errors are shown after the server's prefix text.
    QTest::newRow("another error is shown")
        << Reads{"ERROR: Ok\xE4nd klient", "\xA4RETSERVERVERSION:1.10.4:RETSERVERVERSION\xA4"} << "1.10.4"
        << QStringList{QStringLiteral("Servern svarade med f\u00F6ljande fel: Ok\u00E4nd klient")};
    // The shown error text is cut to 200 characters.
    QTest::newRow("a long error is cut")
        << Reads{"ERROR: " + QByteArray(5000, 'x'), "\xA4RETSERVERVERSION:1.10.4:RETSERVERVERSION\xA4"} << "1.10.4"
        << QStringList{QStringLiteral("Servern svarade med f\u00F6ljande fel: ") + QString(200, QLatin1Char('x'))};
    // An error text ends where a frame begins, so the frame's version is still read.
    QTest::newRow("an error ends where a frame begins")
        << Reads{"ERROR: Ok\xE4nd klient\xA4RETSERVERVERSION:1.10.4:RETSERVERVERSION\xA4"} << "1.10.4"
        << QStringList{QStringLiteral("Servern svarade med f\u00F6ljande fel: Ok\u00E4nd klient")};
    QTest::newRow("blank reads change nothing")
        << Reads{"  \r\n", "\xA4RETSERVERVERSION:1.10.4:RETSERVERVERSION\xA4"} << "1.10.4" << QStringList();
}

// No CHECKVERSION is in the table, so the check reports false and state 1; only the handling of
// the version reply is under test.
void TestUpdateClient::textReplies()
{
    QFETCH(Reads, reads);
    QFETCH(QString, serverVersion);
    QFETCH(QStringList, messages);

    Rig rig;
    rig.versionAnswer.clear();
    // The responder sends the row's reads in reply to the version request instead of a single
    // answer.
    rig.update.setResponder([&](const QString& frame) -> QString {
        if (frame.contains(OpeningTag(cmd::GETSERVERVERSION))) {
            rig.fileReads = reads;
            rig.sendFileReads();
        }
        return {};
    });
    QVERIFY(!RunCheck(rig.temp.settings(), *rig.client));
    QCOMPARE(rig.client->UpdateState(), 1);
    QVERIFY(waitUntil([&] { return rig.client->UpdateServerVersion() == serverVersion; }, 2000));
    QCOMPARE(rig.messages.infos, messages);
    // ClearUpdateServerVersion empties the stored server version.
    rig.client->ClearUpdateServerVersion();
    QCOMPARE(rig.client->UpdateServerVersion(), QString());
}

void TestUpdateClient::unreachableUpdateServer()
{
    Rig rig(true, {300, 1500, 5000});
    // Listening and then closing gives a port on which nothing listens.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    rig.serverSettings.insert(QStringLiteral("ServerSettings/UpdateServerPort"), QString::number(port));
    rig.serverSettings.insert(QStringLiteral("CHECKVERSION/TESKVistor"), NewNumber);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!RunCheck(rig.temp.settings(), *rig.client));
    QVERIFY(clock.elapsed() >= 250); // ends by the connect limit, not at the error
    QVERIFY(rig.client->UpdateTimedOut());
    // State 0 when the update server is never reached, unlike 1 and 2 in the other tests.
    QCOMPARE(rig.client->UpdateState(), 0);
    QCOMPARE(rig.messages.balloons.size(), size_t(1));
    const auto& balloon = rig.messages.balloons.front();
    QCOMPARE(balloon.title, QStringLiteral("Information"));
    // The balloon carries the socket error code in its text and points at the screen centre from
    // the options.
    QCOMPARE(balloon.text, QStringLiteral("Error in UpdateSocket: 10061"));
    QCOMPARE(balloon.target.point, QPoint(640, 400));
    QCOMPARE(balloon.hideAfterMs, 5000);
    QCOMPARE(balloon.kind, int(BalloonInfo));
    // UpdatePort reports the port read from the call server.
    QCOMPARE(rig.client->UpdatePort(), port);
    QVERIFY(rig.started.isEmpty());
}

void TestUpdateClient::updateServerNamedByTheCallServer_data()
{
    // Given by the call server as UpdateServerName; blanks around it are trimmed before use.
    QTest::addColumn<QString>("name");
    QTest::newRow("numeric address") << "127.0.0.1";
    QTest::newRow("host name") << "localhost";
    QTest::newRow("host name with blanks around it") << " localhost ";
}

void TestUpdateClient::updateServerNamedByTheCallServer()
{
    QFETCH(QString, name);
    Rig rig;
    rig.serverSettings.insert(QStringLiteral("ServerSettings/UpdateServerName"), name);
    QVERIFY(!RunCheck(rig.temp.settings(), *rig.client));
    QCOMPARE(rig.client->UpdateState(), 1);
    QCOMPARE(rig.client->UpdateHost(), name.trimmed());
    // Exactly one connection reached the fake update server, so the name was resolved and used
    // once.
    QCOMPARE(rig.update.connectionCount(), 1);
}

void TestUpdateClient::messagesComeAfterTheCheck()
{
    // The update server reports an error while a build is awaited, then
    // goes: the check ends first, and only then is the text shown, so that
    // no box holds up the connection that waits for the check.
    Rig rig;
    // An error read, then the server drops the client while the build is awaited.
    rig.serverSettings.insert(QStringLiteral("CHECKVERSION/TESKVistor"), NewNumber);
    rig.fileReads = {QByteArray("ERROR: 042 databasen svarar inte")};
    rig.closeAfterReads = true;
    // -1 marks that checkFinished never came; the lambda records how many boxes existed at that
    // moment.
    int shownWhenFinished = -1;
    connect(rig.client.get(), &UpdateClient::checkFinished, this,
            [&] { shownWhenFinished = int(rig.messages.infos.size()); });
    QVERIFY(!RunCheck(rig.temp.settings(), *rig.client));
    // No box had been shown when the check ended.
    QCOMPARE(shownWhenFinished, 0);
    QVERIFY(waitUntil([&] { return !rig.messages.infos.isEmpty(); }));
    QCOMPARE(rig.messages.infos,
             QStringList{QStringLiteral("Servern svarade med f\u00F6ljande fel: 042 databasen svarar inte")});
}

void TestUpdateClient::nestedCheckRefused()
{
    Rig rig;
    QSignalSpy finished(rig.client.get(), &UpdateClient::checkFinished);
    // Settings are fetched by hand, so that StartCheck can be called twice in a row below.
    QVERIFY(FetchCheckSettings(rig.temp.settings(), *rig.client));
    QVERIFY(rig.client->StartCheck());
    // Asked again while it runs: refused, and no second end is reported.
    QVERIFY(!rig.client->StartCheck());
    QVERIFY(waitUntil([&] { return !finished.isEmpty(); }));
    QVERIFY(!finished.first().first().toBool());
    // 50 ms gives a second checkFinished time to arrive if one were sent.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(rig.client->UpdateState(), 1);
    // The refused call opened no second connection to the update server.
    QCOMPARE(rig.update.connectionCount(), 1);
}

void TestUpdateClient::mistypedUpdateServerAddress()
{
    // Begins like the fake update server's address; taking its first four
    // parts would fetch the build from there.
    Rig rig(true, {300, 1500, 1000});
    // A name of five dotted parts must not be cut to four; used as it stands, it cannot be
    // resolved.
    rig.serverSettings.insert(QStringLiteral("ServerSettings/UpdateServerName"), QStringLiteral("127.0.0.1.5"));
    rig.serverSettings.insert(QStringLiteral("CHECKVERSION/TESKVistor"), NewNumber);
    rig.fileReads = {Head + FakeBuild(NewVersion) + Tail};

    QVERIFY(!RunCheck(rig.temp.settings(), *rig.client));
    QCOMPARE(rig.client->UpdateHost(), QStringLiteral("127.0.0.1.5"));
    // Unresolved, the update server is never reached: state 0, ended by the limit, and a single
    // balloon with the lookup error code.
    QCOMPARE(rig.client->UpdateState(), 0);
    QVERIFY(rig.client->UpdateTimedOut());
    QCOMPARE(rig.messages.balloons.size(), size_t(1));
    QCOMPARE(rig.messages.balloons.front().text, QStringLiteral("Error in UpdateSocket: 11001"));
    // No connection reached the fake server, so no build was fetched from it.
    QCOMPARE(rig.update.connectionCount(), 0);
    QVERIFY(!rig.askedForBuild());
    QVERIFY(rig.started.isEmpty());
}

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestUpdateClient)
#include "test_updateclient.moc"
