#pragma once

// The service manager's end of systemd's notification channel, for tests on
// Linux: a datagram socket in a temporary folder whose path goes into
// NOTIFY_SOCKET. Header-only, so that only the Linux tests compile it.

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tesk::test {

// The service manager's end of the channel.
class FakeNotifySocket {
public:
    FakeNotifySocket()
    {
        m_path = m_dir.filePath(QStringLiteral("notify")).toLocal8Bit();
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_fd >= 0 && size_t(m_path.size()) < sizeof(address.sun_path)) {
            std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
            m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        }
    }
    ~FakeNotifySocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isBound() const { return m_bound; }
    QByteArray path() const { return m_path; }

    // Every datagram that has arrived since the last call, one per entry.
    QList<QByteArray> take()
    {
        QList<QByteArray> got;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (n < 0)
                break;
            got << QByteArray(buffer, int(n));
        }
        return got;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
    int m_fd = -1;
    bool m_bound = false;
};

// How many of the datagrams carry that line.
inline int Count(const QList<QByteArray>& datagrams, const QByteArray& line)
{
    int n = 0;
    for (const QByteArray& d : datagrams)
        n += int(d.split('\n').count(line));
    return n;
}

} // namespace tesk::test
