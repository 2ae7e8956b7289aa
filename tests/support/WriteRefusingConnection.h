#pragma once

// A connection that takes nothing: a socket given one stays connected, but
// every write to it fails, as when the system refuses a socket's data.
// Header-only; both ends are on 127.0.0.1.

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace tesk::test {

class WriteRefusingConnection {
public:
    // Replaces whatever `socket` was connected to by a fresh loopback
    // connection opened for reading only. True when `socket` is then in the
    // connected state.
    bool attach(QTcpSocket& socket)
    {
        if (!m_listener.listen(QHostAddress::LocalHost))
            return false;
        m_peer.connectToHost(QHostAddress::LocalHost, m_listener.serverPort());
        if (!m_peer.waitForConnected(5000) || !m_listener.waitForNewConnection(5000) || m_listener.accepted < 0)
            return false;
        return socket.setSocketDescriptor(m_listener.accepted, QAbstractSocket::ConnectedState, QIODevice::ReadOnly)
            && socket.state() == QAbstractSocket::ConnectedState;
    }

private:
    // Keeps the accepted end as a bare descriptor, for the socket to take.
    struct Listener : QTcpServer {
        qintptr accepted = -1;
        void incomingConnection(qintptr descriptor) override { accepted = descriptor; }
    };
    Listener m_listener;
    QTcpSocket m_peer; // the other end, open while this object lives
};

} // namespace tesk::test
