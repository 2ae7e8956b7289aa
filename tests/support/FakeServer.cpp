/*
 * A local TCP server for tests that records what a client sends, splits it into frames and can
 * answer each frame. Raw bytes pile up in m_received for received(), while their decoded text
 * waits in m_pending until a whole frame can be cut out. Each frame is stored, emitted, and passed
 * to the responder, whose non-empty answer goes back to the latest client. waitUntil runs the
 * event loop in short turns, so socket signals are handled while a test waits.
 */
#include "FakeServer.h"

#include "protocol/Codepage.h"
#include "protocol/Framing.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace tesk::test {

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The predicate is tested before the deadline, so one that already holds returns true even
    // with a zero timeout.
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        // Each 5 ms turn of a fresh loop lets queued readyRead and newConnection signals run;
        // without it the predicate could never change.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

FakeServer::FakeServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeServer::onNewConnection);
}

FakeServer::~FakeServer()
{
    close();
}

bool FakeServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 FakeServer::port() const
{
    return m_server.serverPort();
}

void FakeServer::setResponder(Responder responder)
{
    m_responder = std::move(responder);
}

QString FakeServer::received() const
{
    return FromAnsi(m_received);
}

QStringList FakeServer::frames() const
{
    return m_frames;
}

void FakeServer::clearReceived()
{
    m_received.clear();
    // Dropping m_pending too keeps a half-read frame from joining bytes that arrive later.
    m_pending.clear();
    m_frames.clear();
}

QTcpSocket* FakeServer::client() const
{
    return m_client;
}

void FakeServer::send(const QString& text)
{
    sendRaw(ToAnsi(text));
}

void FakeServer::sendRaw(const QByteArray& bytes)
{
    if (m_client) {
        m_client->write(bytes);
        m_client->flush();
    }
}

void FakeServer::dropClient()
{
    if (m_client)
        m_client->disconnectFromHost();
}

void FakeServer::close()
{
    m_server.close();
    // Accepted sockets are children of the QTcpServer, so earlier connections are aborted here as
    // well as the current one.
    for (QTcpSocket* s : m_server.findChildren<QTcpSocket*>())
        s->abort();
    if (m_client)
        m_client->abort();
}

bool FakeServer::waitForClient(int timeoutMs)
{
    // Counting connections lets a reconnect count even while an old client is still open; an
    // already connected client returns at once.
    const int before = m_connections;
    return waitUntil([&] { return m_connections > before || (m_client && m_client->state() == QAbstractSocket::ConnectedState); }, timeoutMs);
}

bool FakeServer::waitForFrames(int count, int timeoutMs)
{
    return waitUntil([&] { return m_frames.size() >= count; }, timeoutMs);
}

bool FakeServer::waitForReceived(const QString& text, int timeoutMs)
{
    return waitUntil([&] { return received().contains(text); }, timeoutMs);
}

void FakeServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Only the newest connection becomes the client, but every connection feeds the same
        // buffers.
        m_client = socket;
        ++m_connections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        Q_EMIT clientConnected();
    }
}

void FakeServer::onReadyRead(QTcpSocket* socket)
{
    const QByteArray bytes = socket->readAll();
    m_received += bytes;
    m_pending += FromAnsi(bytes);
    // A frame ends at ":NAME¤" where NAME is the command of its opening tag.
    for (;;) {
        const qsizetype open = m_pending.indexOf(FrameChar);
        // Decoded text with no frame start is thrown away.
        if (open < 0) {
            m_pending.clear();
            return;
        }
        const qsizetype colon = m_pending.indexOf(QLatin1Char(':'), open);
        // A partial frame stays in m_pending until more bytes arrive.
        if (colon < 0)
            return;
        const QString command = m_pending.mid(open + 1, colon - open - 1);
        const QString close = ClosingTag(command);
        const qsizetype end = m_pending.indexOf(close, colon);
        if (end < 0)
            return;
        const QString frame = m_pending.mid(open, end + close.size() - open);
        // Any text before the opening character is removed along with the frame.
        m_pending.remove(0, end + close.size());
        m_frames << frame;
        Q_EMIT frameReceived(frame);
        if (m_responder) {
            const QString answer = m_responder(frame);
            if (!answer.isEmpty())
                send(answer);
        }
    }
}

} // namespace tesk::test
