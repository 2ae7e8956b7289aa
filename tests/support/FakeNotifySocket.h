#pragma once

// The service manager's end of systemd's notification channel, for tests on
// Linux: a datagram socket in a temporary folder whose path goes into
// NOTIFY_SOCKET. Header-only, so that only the Linux tests compile it.

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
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
            // The kernel stamps each datagram as it arrives, so that a test
            // can see the sender's pace however late it reads.
            const int on = 1;
            ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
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
        for (const Received& r : takeStamped())
            got << r.datagram;
        return got;
    }

    struct Received {
        QByteArray datagram;
        qint64 arrivedUs = 0; // the kernel's arrival time, in microseconds
    };

    // The same, each with the moment it arrived.
    QList<Received> takeStamped()
    {
        QList<Received> got;
        char buffer[4096];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval))];
        for (;;) {
            iovec io{buffer, sizeof(buffer)};
            msghdr message{};
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            const ssize_t n = ::recvmsg(m_fd, &message, 0);
            if (n < 0)
                break;
            Received r{QByteArray(buffer, int(n))};
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP) {
                    timeval when{};
                    std::memcpy(&when, CMSG_DATA(c), sizeof(when));
                    r.arrivedUs = qint64(when.tv_sec) * 1000000 + when.tv_usec;
                }
            }
            got << r;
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
