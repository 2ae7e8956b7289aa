/*
 * Picks where a server's unix sockets go: `preferred` when the longest socket path under it fits
 * in 107 encoded bytes, or else a new /tmp folder owned by m_short. An empty path, from a
 * temporary folder that failed, marks the object invalid.
 */
#include "SocketFolder.h"

#include <QDir>
#include <QFile>

namespace tesk::test {

namespace {
// sun_path holds 108 bytes on Linux, its end mark included.
constexpr qsizetype SocketPathLimit = 107;
} // namespace

bool SocketFolder::Fits(const QString& socketPath)
{
    return QFile::encodeName(socketPath).size() <= SocketPathLimit;
}

SocketFolder::SocketFolder(const QString& preferred, const QString& longestSocket)
{
    if (Fits(preferred + QLatin1Char('/') + longestSocket)) {
        m_path = preferred;
        return;
    }
    m_short = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tesk-XXXXXX"));
    if (m_short->isValid())
        m_path = m_short->path();
}

} // namespace tesk::test
