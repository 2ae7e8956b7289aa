#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tesk::test {

// A folder for a server's unix sockets: `preferred` when the longest socket
// path below it fits the system's limit for such a path (108 bytes with its
// end mark on Linux), or else a fresh folder of its own in /tmp, removed
// with this object. A long TMPDIR would otherwise leave a sound server
// unable to take clients.
class SocketFolder {
public:
    // `longestSocket`: the socket's path relative to the folder, the longest
    // that will be made there.
    SocketFolder(const QString& preferred, const QString& longestSocket);

    static bool Fits(const QString& socketPath);

    QString path() const { return m_path; }
    bool isValid() const { return !m_path.isEmpty(); }

private:
    std::unique_ptr<QTemporaryDir> m_short;
    QString m_path;
};

} // namespace tesk::test
