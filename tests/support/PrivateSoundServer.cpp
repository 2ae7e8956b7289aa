#include "PrivateSoundServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tesk::test {

namespace {

// The process named by a pid file, or 0. A stale file names a pid that may
// have been reused: only a process whose command line names `program` is
// taken.
pid_t PidFrom(const QString& file, const QByteArray& program)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = f.read(32).trimmed().toLongLong(&ok);
    if (!ok || pid <= 1)
        return 0;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.read(4096).contains(program))
        return 0;
    return pid_t(pid);
}

void End(pid_t pid)
{
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
        return;
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i)
        QThread::msleep(20);
    ::kill(pid, SIGKILL);
}

} // namespace

PrivateSoundServer::PrivateSoundServer(QString folder)
    : m_folder(std::move(folder))
    , m_runtime(m_folder + QStringLiteral("/runtime"))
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
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    base.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_runtime + QStringLiteral("/pulse/native"));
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
    if (!QDir().mkpath(m_runtime)
        || !QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return fail(QStringLiteral("cannot make the runtime folder %1").arg(m_runtime));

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
    // safe and spares the clients the cookie.
    daemon.start(QStringLiteral("pulseaudio"),
                 {QStringLiteral("-n"), QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"),
                  QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=yes"),
                  QStringLiteral("--log-target=file:") + m_folder + QStringLiteral("/pulseaudio.log"),
                  QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=nullsink"), QStringLiteral("-L"),
                  QStringLiteral("module-native-protocol-unix auth-anonymous=1")});
    m_started = true;
    if (!daemon.waitForFinished(15000) || daemon.exitCode() != 0)
        return fail(QStringLiteral("pulseaudio did not start: ") + QString::fromLocal8Bit(daemon.readAll()).trimmed());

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
    End(PidFrom(m_runtime + QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid"), "speech-dispatcher"));
    End(PidFrom(m_runtime + QStringLiteral("/pulse/pid"), "pulseaudio"));
}

} // namespace tesk::test
