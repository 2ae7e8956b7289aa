#include "common/BuildHandover.h"

#include "common/LogCategories.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace tesk {

namespace {
// A refusal file larger than this is not ours to read.
constexpr qint64 MaxRefusalFileBytes = 64 * 1024;
}

BuildHandover::BuildHandover(int limitMs, QObject* parent)
    : QObject(parent)
    , m_limit(this)
{
    m_limit.setSingleShot(true);
    m_limit.setInterval(std::max(0, limitMs));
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

QString BuildHandover::RefusedText(int version)
{
    return QStringLiteral("Ny version %1 startade inte - programmet forts\u00E4tter med nuvarande version")
        .arg(version);
}

bool BuildHandover::isRefused(const QString& path, int version) const
{
    const QString key = BuildKey(path, version);
    if (key.isEmpty())
        return false;
    QFile file(RefusalFile(path));
    if (file.size() > MaxRefusalFileBytes || !file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&](const QByteArray& line) { return QString::fromLatin1(line.trimmed()) == key; });
}

void BuildHandover::begin(const QString& path, int version)
{
    m_path = path;
    m_version = version;
    // Read now: the file may be replaced before the limit is reached.
    m_key = BuildKey(path, version);
    m_limit.start();
    qCInfo(lcUpdate) << "waiting up to" << m_limit.interval() << "ms for the new build to report that it is up";
}

void BuildHandover::newBuildUp()
{
    if (!m_limit.isActive()) {
        qCWarning(lcUpdate) << "a build reported that it is up, but none is awaited";
        return;
    }
    m_limit.stop();
    qCInfo(lcUpdate) << "the new build is up; this program ends";
    Q_EMIT handedOver();
}

void BuildHandover::LimitReached()
{
    qCWarning(lcUpdate).noquote() << "the new build" << m_path << "(version" << m_version << ") did not report"
                                  << "that it is up within" << m_limit.interval()
                                  << "ms; it is not started again and this version goes on";
    if (!m_key.isEmpty())
        Remember(m_key);
    Q_EMIT refused(RefusedText(m_version));
}

void BuildHandover::Remember(const QString& key)
{
    const QString path = RefusalFile(m_path);
    QList<QByteArray> lines;
    QFile old(path);
    if (old.size() <= MaxRefusalFileBytes && old.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : old.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        }
        old.close();
    }
    lines << key.toLatin1();
    if (lines.size() > MaxRefusals)
        lines = lines.mid(lines.size() - MaxRefusals);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(lines.join('\n') + '\n') < 0 || !out.commit())
        qCWarning(lcUpdate) << "the refusal of the new build could not be stored in" << path << out.errorString();
}

} // namespace tesk
