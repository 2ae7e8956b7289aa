#include "common/BuildHandover.h"

#include "common/LogCategories.h"
#include "platform/ProcessEnd.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace tesk {

namespace {
// A refusal file larger than this is not ours to read.
constexpr qint64 MaxRefusalFileBytes = 64 * 1024;

// The refusals stored at `path`, one a line; none when it is missing or
// not ours to read.
QList<QByteArray> ReadRefusals(const QString& path)
{
    QList<QByteArray> lines;
    QFile file(path);
    if (file.size() > MaxRefusalFileBytes || !file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}
} // namespace

BuildHandover::BuildHandover(int limitMs, QObject* parent, int killGraceMs)
    : QObject(parent)
    , m_limit(this)
    , m_limitMs(std::max(0, limitMs))
    , m_killGraceMs(std::max(0, killGraceMs))
{
    m_limit.setSingleShot(true);
    m_limit.setInterval(m_limitMs);
    connect(&m_limit, &QTimer::timeout, this, &BuildHandover::LimitReached);
}

QString BuildHandover::BuildKey(const QString& path, int version)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::number(version) + QLatin1Char(' ') + QString::fromLatin1(hash.result().toHex());
}

QString BuildHandover::RefusalFile(const QString& buildPath)
{
    return buildPath + QStringLiteral(".refused");
}

QString BuildHandover::RefusedText(int version, Refusal reason, int limitMs)
{
    const QString why = reason == Refusal::Exited
        ? QStringLiteral("den avslutades innan den meddelade att den var ig\u00E5ng")
        : QStringLiteral("den meddelade inte inom %1 s att den var ig\u00E5ng").arg((limitMs + 999) / 1000);
    return QStringLiteral("Ny version %1 startade inte (%2) - programmet forts\u00E4tter med nuvarande version")
        .arg(version)
        .arg(why);
}

bool BuildHandover::startDetached(const QString& program, const QStringList& arguments,
                                  const QString& workingDirectory)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, workingDirectory, &pid))
        return false;
    m_startedProgram = program;
    m_startedPid = pid;
    return true;
}

bool BuildHandover::isRefused(const QString& path, int version) const
{
    const QList<QByteArray> refused = ReadRefusals(RefusalFile(path));
    // A build whose file could not be read when it was refused is known by
    // its version alone.
    if (refused.isEmpty() || refused.contains(QByteArray::number(version)))
        return !refused.isEmpty();
    // Hashed only when there is something to compare it with.
    const QByteArray key = BuildKey(path, version).toLatin1();
    return !key.isEmpty() && refused.contains(key);
}

void BuildHandover::begin(const QString& path, int version)
{
    m_path = path;
    m_version = version;
    // Read now: the file may be replaced before the limit is reached.
    m_key = BuildKey(path, version);
    if (m_key.isEmpty())
        m_key = QString::number(version);
    // Only the process that startDetached() started for this very file.
    m_pid = path == m_startedProgram ? std::exchange(m_startedPid, 0) : 0;
    m_limit.start(m_limitMs);
    qCInfo(lcUpdate) << "waiting up to" << m_limitMs << "ms for the new build to report that it is up";
}

bool BuildHandover::newBuildUp()
{
    if (!m_limit.isActive()) {
        qCWarning(lcUpdate) << "a build reported that it is up, but none is awaited";
        return false;
    }
    m_limit.stop();
    m_pid = 0;
    qCInfo(lcUpdate) << "the new build is up; this program ends";
    Q_EMIT handedOver();
    return true;
}

void BuildHandover::LimitReached()
{
    const bool running = m_pid > 0 && IsProcessRunning(m_pid, m_path);
    // Without a process id, a build that keeps silent is taken to be running.
    const Refusal reason = m_pid > 0 && !running ? Refusal::Exited : Refusal::Silent;
    qCWarning(lcUpdate).noquote() << "the new build" << m_path << "(version" << m_version << ", process" << m_pid
                                  << ") did not report that it is up within" << m_limitMs << "ms"
                                  << (reason == Refusal::Exited ? "and has ended;" : ";")
                                  << "it is not started again and this version goes on";
    Remember(m_key);
    if (running)
        EndRefusedBuild();
    m_pid = 0;
    Q_EMIT refused(RefusedText(m_version, reason, m_limitMs));
}

void BuildHandover::EndRefusedBuild()
{
    // Left running, it would show a second display beside this one, and
    // under systemd take over as the unit's main process.
    const qint64 pid = m_pid;
    const QString program = m_path;
    qCWarning(lcUpdate) << "ending the refused build, process" << pid;
    TerminateProcess(pid, program);
    QTimer::singleShot(m_killGraceMs, this, [pid, program] {
        if (KillProcess(pid, program))
            qCWarning(lcUpdate) << "the refused build, process" << pid << "did not end when asked; killed";
    });
}

void BuildHandover::Remember(const QString& key)
{
    const QString path = RefusalFile(m_path);
    QList<QByteArray> lines = ReadRefusals(path);
    lines << key.toLatin1();
    if (lines.size() > MaxRefusals)
        lines = lines.mid(lines.size() - MaxRefusals);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(lines.join('\n') + '\n') < 0 || !out.commit())
        qCWarning(lcUpdate) << "the refusal of the new build could not be stored in" << path << out.errorString();
}

} // namespace tesk
