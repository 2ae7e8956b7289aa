/*
 * Wraps one accepted TCP socket in two directions. Incoming bytes are read in pieces into a
 * FrameReader, and its complete frames, dropped text and overflow are reported as signals.
 * Outgoing messages wait in a deque of Pending entries that pump() drains one at a time. pump()
 * writes the front entry only when the socket's write buffer is empty and any gap timer has run
 * out, so bytesWritten and the single-shot gap timer are the two events that resume it. A queue
 * that reaches maxQueuedMessages, or input that overflows the reader, aborts the connection, and
 * the disconnected handler clears the queue and emits closed at most once.
 */
#include "ClientSession.h"

#include "protocol/Codepage.h"
#include "protocol/Commands.h"

#include <QTcpSocket>

#include <algorithm>

namespace tesk::sim {

namespace {
// Upper bound on one read from the socket, so a large backlog is handed to the reader in pieces
// and each piece's frames are signalled before the next read.
constexpr qint64 kReadPiece = 64 * 1024;
}

ClientSession::ClientSession(QTcpSocket* socket, const Options& options, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_options(options)
    , m_reader(options.maxPendingBytes)
{
    // Parenting the socket to the session ties the socket's lifetime to the session's, which is
    // how the constructor takes ownership.
    m_socket->setParent(this);
    // Built once at construction as address:port, so peer() returns the same text for the
    // session's whole life.
    m_peer = m_socket->peerAddress().toString() + QLatin1Char(':') + QString::number(m_socket->peerPort());
    m_gapTimer.setSingleShot(true);
    // When a gap ends, m_gapElapsed lets pump() write the front message without starting the timer
    // again; pump() clears the flag after that write.
    connect(&m_gapTimer, &QTimer::timeout, this, [this] {
        m_gapElapsed = true;
        pump();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &ClientSession::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &ClientSession::onBytesWritten);
    // m_closedSignalled keeps closed() to one emission per session.
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_gapTimer.stop();
        m_queue.clear();
        if (!m_closedSignalled) {
            m_closedSignalled = true;
            emit closed(this);
        }
    });
}

ClientSession::~ClientSession() = default;

bool ClientSession::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

namespace {

// The size compared is the converted byte count, not the character count. With the default
// threshold of 1000, a text of 1000 bytes is sent as is, while one of 1001 bytes is wrapped in the
// DataStart and DataEnd markers.
QByteArray MessageBytes(const QString& text, qsizetype markerThreshold)
{
    QByteArray bytes = ToAnsi(text);
    if (bytes.size() > markerThreshold)
        bytes = ToAnsi(cmd::DataStart) + bytes + ToAnsi(cmd::DataEnd);
    return bytes;
}

} // namespace

void ClientSession::sendMessage(const QString& text)
{
    enqueue(MessageBytes(text, m_options.markerThreshold), m_options.messageGapMs);
}

void ClientSession::sendMessageAfter(const QString& text, int delayMs)
{
    // The gap is at least messageGapMs, and gapFirstToo makes pump() wait it even when nothing has
    // been written yet on this connection; e.g. delayMs 5 with the default 20 ms gap waits 20 ms.
    enqueue(MessageBytes(text, m_options.markerThreshold), std::max(delayMs, m_options.messageGapMs), false, true);
}

void ClientSession::sendRaw(const QByteArray& bytes, int gapMs)
{
    enqueue(bytes, gapMs);
}

void ClientSession::closeWhenSent()
{
    // An empty entry with close set. pump() reaches it only after every earlier entry has been
    // written, and then calls close() instead of writing.
    enqueue({}, 0, true);
}

void ClientSession::enqueue(const QByteArray& bytes, int gapMs, bool close, bool gapFirstToo)
{
    // Messages for a socket that is not connected are dropped without any signal.
    if (!isConnected())
        return;
    // A full queue means the client is not taking data. Rather than let the queue grow, the
    // session emits stalled and aborts the socket, which discards its unsent data.
    if (qsizetype(m_queue.size()) >= m_options.maxQueuedMessages) {
        m_queue.clear();
        m_gapTimer.stop();
        emit stalled(this);
        m_socket->abort();
        return;
    }
    m_queue.push_back({bytes, gapMs, close, gapFirstToo});
    pump();
}

void ClientSession::close()
{
    // Pending messages are discarded, not flushed; closeWhenSent is the path that waits for them.
    m_queue.clear();
    m_gapTimer.stop();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->disconnectFromHost();
}

void ClientSession::onReadyRead()
{
    // Reads repeat until the socket is drained, since readyRead is not emitted again for data that
    // is already waiting.
    while (isConnected() && m_socket->bytesAvailable() > 0) {
        QList<QByteArray> frames;
        QList<QByteArray> dropped;
        const FrameReader::Status status = m_reader.append(m_socket->read(kReadPiece), frames, &dropped);
        // Dropped text that is only whitespace is not signalled; dropped text is signalled before
        // the frames of the same piece.
        for (const QByteArray& d : dropped) {
            const QString text = FromAnsi(d);
            if (!text.trimmed().isEmpty())
                emit textDropped(this, text);
        }
        for (const QByteArray& f : frames)
            emit frameReceived(this, FromAnsi(f));
        // On overflow the reader's buffer is cleared and the connection aborted; frames completed
        // in this piece have already been signalled.
        if (status == FrameReader::Status::Overflow) {
            m_reader.clear();
            emit overflowed(this);
            m_queue.clear();
            m_socket->abort();
            return;
        }
    }
}

void ClientSession::onBytesWritten()
{
    // pump() runs only when the socket's buffer is fully empty, which keeps at most one message in
    // flight.
    if (m_socket->bytesToWrite() == 0)
        pump();
}

void ClientSession::pump()
{
    // While a gap is running, the timer's timeout calls pump() again.
    if (m_gapTimer.isActive())
        return;
    while (!m_queue.empty() && isConnected()) {
        if (m_socket->bytesToWrite() > 0)
            return; // onBytesWritten comes back when it has left
        const Pending& next = m_queue.front();
        // The gap is waited only between writes, unless gapFirstToo asks for it before the first
        // write; a gap of 0, or one already elapsed, lets the write happen now.
        if ((m_wroteAny || next.gapFirstToo) && next.gapMs > 0 && !m_gapElapsed) {
            m_gapTimer.start(next.gapMs);
            return;
        }
        // A close entry is never popped here; close() clears the whole queue.
        if (next.close) {
            close();
            return;
        }
        // Copied before pop_front because next refers into the deque.
        const QByteArray bytes = next.bytes;
        m_queue.pop_front();
        // The elapsed gap belonged to the entry just written, so the next entry must wait its own
        // gap.
        m_gapElapsed = false;
        m_wroteAny = true;
        m_socket->write(bytes);
    }
}

} // namespace tesk::sim
