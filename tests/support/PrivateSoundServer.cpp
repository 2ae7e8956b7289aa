#include "PrivateSoundServer.h"

#include "ChildProcessTie.h"

#include "platform/ProcessEnd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace tesk::test {

namespace {

// The sockets below the runtime folder: the server's, and the one of the
// speech-dispatcher that a program under it spawns (the longer).
const QString PulseSocket = QStringLiteral("pulse/native");
const QString LongestSocket = QStringLiteral("speech-dispatcher/speechd.sock");

// A server without clients ends after this; its keeper is its client for as
// long as the test runs.
const QString IdleSeconds = QStringLiteral("10");

struct Running {
    qint64 pid = 0;
    QString program; // its executable, to tell it from a later process of the same id
};

// The process named by a pid file. A stale file names a pid that may have
// been reused: only a process whose command line names `program` is taken.
Running FromPidFile(const QString& file, const QByteArray& program)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool ok = false;
    const qint64 pid = f.read(32).trimmed().toLongLong(&ok);
    if (!ok || pid <= 1)
        return {};
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.read(4096).contains(program))
        return {};
    return {pid, QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()};
}

void End(const Running& process)
{
    if (!TerminateProcess(process.pid, process.program))
        return;
    for (int i = 0; i < 100 && IsProcessRunning(process.pid, process.program); ++i)
        QThread::msleep(20);
    // Killed only while the id is still that program's: once it has ended,
    // the id may be another process's.
    KillProcess(process.pid, process.program);
}

} // namespace

PrivateSoundServer::PrivateSoundServer(QString folder)
    : m_folder(std::move(folder))
    , m_runtime(m_folder + QStringLiteral("/runtime"), LongestSocket)
{
}

PrivateSoundServer::~PrivateSoundServer()
{
    stop();
}

QStringList PrivateSoundServer::missingTools()
{
    QStringList missing;
    for (const char* tool : {"pulseaudio", "pactl", "parec"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    }
    return missing;
}

QProcessEnvironment PrivateSoundServer::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    base.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_runtime.path() + QLatin1Char('/') + PulseSocket);
    // A desktop's session bus would lead speech-dispatcher and canberra to
    // the desktop's own services; the private ones are all there is here.
    base.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    return base;
}

bool PrivateSoundServer::start(QString* why)
{
    const auto fail = [&](const QString& text) {
        if (why)
            *why = text;
        stop();
        return false;
    };
    if (!m_runtime.isValid() || !QDir().mkpath(m_runtime.path())
        || !QFile::setPermissions(m_runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return fail(QStringLiteral("cannot make the runtime folder %1").arg(m_runtime.path()));

    QProcessEnvironment env = environment();
    // The server's cookie and state stay in the folder too.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder + QStringLiteral("/pulse-config"));
    env.insert(QStringLiteral("HOME"), m_folder);
    env.remove(QStringLiteral("PULSE_SERVER"));

    QProcess daemon;
    daemon.setProcessEnvironment(env);
    daemon.setProcessChannelMode(QProcess::MergedChannels);
    // -n: no default configuration (no hardware, no suspending when idle).
    // The socket is private to this folder (mode 0700): anonymous access is
    // safe and spares the clients the cookie. A daemon outlives a killed
    // test run: it ends once idle, and the keeper below keeps it busy only
    // while this process lives.
    daemon.start(QStringLiteral("pulseaudio"),
                 {QStringLiteral("-n"), QStringLiteral("--daemonize=yes"),
                  QStringLiteral("--exit-idle-time=") + IdleSeconds,
                  QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=yes"),
                  QStringLiteral("--log-target=file:") + m_folder + QStringLiteral("/pulseaudio.log"),
                  QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=nullsink"), QStringLiteral("-L"),
                  QStringLiteral("module-native-protocol-unix auth-anonymous=1")});
    m_started = true;
    if (!daemon.waitForFinished(15000) || daemon.exitCode() != 0)
        return fail(QStringLiteral("pulseaudio did not start: ") + QString::fromLocal8Bit(daemon.readAll()).trimmed());

    m_keeper.setProcessEnvironment(environment());
    m_keeper.setStandardOutputFile(QProcess::nullDevice());
    EndWithThisProcess(m_keeper);
    m_keeper.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
    if (!m_keeper.waitForStarted(10000))
        return fail(QStringLiteral("pactl subscribe did not start: ") + m_keeper.errorString());

    QProcess pactl;
    pactl.setProcessEnvironment(environment());
    pactl.setProcessChannelMode(QProcess::MergedChannels);
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("nullsink")});
    if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
        return fail(QStringLiteral("pactl set-default-sink failed: ") + QString::fromLocal8Bit(pactl.readAll()).trimmed());
    return true;
}

void PrivateSoundServer::stop()
{
    if (!m_started)
        return;
    m_started = false;
    if (m_keeper.state() != QProcess::NotRunning) {
        m_keeper.kill();
        m_keeper.waitForFinished(5000);
    }
    const QString runtime = m_runtime.path();
    End(FromPidFile(runtime + QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid"), "speech-dispatcher"));
    End(FromPidFile(runtime + QStringLiteral("/pulse/pid"), "pulseaudio"));
}

} // namespace tesk::test
