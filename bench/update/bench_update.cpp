// Figures for the update check: a whole check on loopback that fetches a
// build of 1, 8 and 32 MiB, assembles it between the data markers, stores it
// through a temporary file, reads its version record back and "starts" it
// (the start itself is left out). The server sends the first 512 bytes, then
// after 5 ms the rest; those 5 ms are in every figure. Prints
// min / median / p95; never passes or fails.
#include "common/ClientIdentity.h"
#include "common/IniRegistryStore.h"
#include "common/InstallationPaths.h"
#include "common/SettingsStore.h"
#include "common/UpdateClient.h"
#include "common/UserMessages.h"
#include "common/VersionInfo.h"
#include "protocol/Codepage.h"
#include "protocol/Framing.h"

#include "BenchFigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace tesk;

namespace {

// Counts every info message and balloon instead of showing it, and answers every question with id
// 0. main prints the count at the end, because any message means some checks failed and their
// times are mixed into the figures.
class SilentMessages : public UserMessages {
public:
    int shown = 0;
    void ShowInfoMessage(const QString&) override { ++shown; }
    QuestionId AskYesNo(const QString&, const QObject*, Answer) override { return 0; }
    void WithdrawQuestion(QuestionId) override {}
    void ShowBalloon(const QString&, const QString&, const BalloonTarget&, int, int) override { ++shown; }
};

// Call server and update server on one port: settings reads are answered
// empty, GETNEWCLIENT with the build.
class LoopbackServer : public QObject {
public:
    // Listening on LocalHost without a port lets the system choose a free one, which port() then
    // reports. Each accepted socket deletes itself when it disconnects, and each of its reads goes
    // to answer().
    explicit LoopbackServer(const QByteArray& build)
        : m_build(build)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    // Checks the three request tags independently, so a read that holds several requests gets one
    // reply for each. Settings reads get an empty field, and the server version is always 1.10.4.
    void answer(QTcpSocket* s)
    {
        const QString text = FromAnsi(s->readAll());
        if (text.contains(QStringLiteral("GETINITEXT:")))
            s->write(ToAnsi(ComposeFrame(QStringLiteral("RETINITEXT"), {QString()})));
        if (text.contains(QStringLiteral("GETSERVERVERSION:")))
            s->write(ToAnsi(ComposeFrame(QStringLiteral("RETSERVERVERSION"), {QStringLiteral("1.10.4")})));
        if (text.contains(QStringLiteral("GETNEWCLIENT:"))) {
            // Only the opening marker, the tag and the first 512 bytes of the build go out at
            // once.
            s->write(QByteArray("#DATASTART#\xA4RETNEWCLIENT:") + m_build.left(512));
            // The timer's context is the socket, so if the socket is deleted within the 5 ms the
            // rest is never sent. For a 1 MiB build this write carries 1048064 bytes and the
            // closing tag and end marker.
            QTimer::singleShot(5, s, [this, s] { s->write(m_build.mid(512) + ":RETNEWCLIENT\xA4#DATAEND#"); });
        }
    }

    QTcpServer m_server;
    QByteArray m_build;
};

// Seed 7 makes a build of a given size the same bytes in every run. The version record is inserted
// after the first quarter: for 4096 bytes, after byte 1024, giving 4096 bytes plus the record.
QByteArray Build(qsizetype size, const QString& version)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes.left(size / 4) + ComposeVersionRecord(version, version) + bytes.mid(size / 4);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Keeps the update client's info and debug lines out of the output, so only the figure lines
    // remain.
    QLoggingCategory::setFilterRules(QStringLiteral("tesk.update.info=false\ntesk.update.debug=false"));
    QTemporaryDir dir;
    QDir root(dir.path());
    root.mkpath("download");
    root.mkpath("current");
    InstallationPaths paths{root.filePath("current") + '/', "_bench\\", root.filePath("download") + '/'};
    const QString program = root.filePath("TESKVistor");
    QFile running(program);
    running.open(QIODevice::WriteOnly);
    running.write(Build(4096, "1.10.1.5"));
    running.close();

    IniRegistryStore registry(root.filePath("user"), root.filePath("machine"));
    SettingsStore settings(registry, [] { return QStringLiteral("BENCH-1"); });
    settings.setSettingsSubKey("_bench\\");
    settings.SetIniText("CHECKVERSION", "TESKVistor", "11200");
    ClientIdentity identity(settings, {QStringLiteral("NAME=Bench")});
    identity.ClientType = TTESKClientType::ctShow;
    SilentMessages messages;

    // Each size gets its own server and its own client; larger builds get fewer runs (20, 10, 5).
    for (const auto& [mib, runs] : {std::pair{1, 20}, std::pair{8, 10}, std::pair{32, 5}}) {
        LoopbackServer server(Build(qsizetype(mib) * 1024 * 1024, "1.12.0.0"));
        QTcpSocket main;
        main.connectToHost(QHostAddress::LocalHost, server.port());
        main.waitForConnected(5000);
        // Any reply on the settings socket is discarded and handed to the store as an empty reply.
        QObject::connect(&main, &QTcpSocket::readyRead, &main, [&] {
            main.readAll();
            settings.ReceiveIniReply(QString());
        });
        settings.SetActiveClientSocket(&main);

        UpdateClient::Options options;
        options.programPath = program;
        int started = 0;
        // Always reports a successful start and counts it, so the printout shows how many runs
        // reached the start.
        options.startProgram = [&](const QString&, const QStringList&, const QString&) { return ++started > 0; };
        UpdateClient client(settings, identity, messages, paths, options);
        const bench::Figures f = bench::Measure(runs, [&] {
            // Deleted before each run so that no run finds the previous run's stored build.
            QFile::remove(client.StoredBuildPath());
            // The check runs without waiting; the bench waits for its end.
            QEventLoop loop;
            // Connected before StartCheck so that the finish cannot be missed. If StartCheck
            // returns false, the loop is skipped and the run times only the refusal.
            QObject::connect(&client, &UpdateClient::checkFinished, &loop, &QEventLoop::quit);
            if (client.StartCheck())
                loop.exec();
        });
        std::printf("update check fetching a %2d MiB build (%d runs, %d started)   min %8.1f ms  median %8.1f ms  "
                    "p95 %8.1f ms\n",
                    mib, runs, started, f.min, f.median, f.p95);
        // Cleared before `main` is destroyed at the end of this iteration, so the store never
        // keeps the address of a dead socket.
        settings.SetActiveClientSocket(nullptr);
    }
    if (messages.shown)
        std::printf("(%d messages were shown: the figures include failed checks)\n", messages.shown);
    return 0;
}
