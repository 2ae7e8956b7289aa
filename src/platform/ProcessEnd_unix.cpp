#include "platform/ProcessEnd.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace tesk {

namespace {

QString ProcFile(qint64 pid, const char* name)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name));
}

bool IsZombie(qint64 pid)
{
    QFile stat(ProcFile(pid, "stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": the state follows the last ')'.
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) == 'Z';
}

bool IsOurs(qint64 pid, const QString& program)
{
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    if (!QFileInfo::exists(QStringLiteral("/proc/self/exe")))
        return true; // no way to tell here; the id is all there is
    if (IsZombie(pid))
        return false;
    const QString exe = QFileInfo(ProcFile(pid, "exe")).symLinkTarget();
    // A file replaced since it was started reads as "<path> (deleted)".
    const QString wanted = QFileInfo(program).absoluteFilePath();
    return exe.isEmpty() || exe == wanted || exe.startsWith(wanted + QLatin1String(" (deleted)"))
        || exe == QFileInfo(program).canonicalFilePath();
}

bool Signal(qint64 pid, const QString& program, int signal)
{
    return IsOurs(pid, program) && ::kill(static_cast<pid_t>(pid), signal) == 0;
}

} // namespace

bool IsProcessRunning(qint64 pid, const QString& program)
{
    return IsOurs(pid, program);
}

bool TerminateProcess(qint64 pid, const QString& program)
{
    return Signal(pid, program, SIGTERM);
}

bool KillProcess(qint64 pid, const QString& program)
{
    return Signal(pid, program, SIGKILL);
}

} // namespace tesk
