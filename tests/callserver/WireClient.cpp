/*
 * A test client that talks to the server over a real loopback QTcpSocket. Each incoming chunk is
 * kept twice: as one entry in the list of reads, so tests can see how data was split, and appended
 * to one running byte buffer. Sending composes a frame and encodes it with ToAnsi; reading decodes
 * the buffer with FromAnsi, strips the data markers and cuts frames out by command. clear empties
 * both stores. ParseCurrentList turns a CURRENTLIST frame into resources, each with its callers as
 * seven-field lists.
 */
#include "WireClient.h"

#include "FakeServer.h"

#include "protocol/TextHelpers.h"
#include "protocol/Codepage.h"
#include "protocol/Commands.h"
#include "protocol/Framing.h"

namespace tesk::test {

WireClient::WireClient(QObject* parent)
    : QObject(parent)
{
    // Both stores grow from the same chunk, so reads() concatenated always equals bytes() until
    // clear().
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        const QByteArray chunk = m_socket.readAll();
        m_reads.append(chunk);
        m_bytes.append(chunk);
    });
}

bool WireClient::connectTo(quint16 port)
{
    m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // Returns false if the socket isn't connected before waitFor's timeout.
    return waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
}

void WireClient::send(const QString& command, const QStringList& fields)
{
    m_socket.write(ToAnsi(ComposeFrame(command, fields)));
}

void WireClient::sendRaw(const QByteArray& bytes)
{
    m_socket.write(bytes);
}

QString WireClient::text() const
{
    QString t = FromAnsi(m_bytes);
    // With every start and end marker removed, a long message sent between markers reads like a
    // plain frame in text() and frames().
    t.remove(cmd::DataStart);
    t.remove(cmd::DataEnd);
    return t;
}

QStringList WireClient::frames(const QString& command) const
{
    QStringList result;
    QString t = text();
    // Each found frame is removed from the copy together with everything before it, so the next
    // search starts after it; the loop ends when FindFrame finds nothing more.
    while (const std::optional<FrameCut> cut = FindFrame(t, command)) {
        result << cut->cut;
        t.remove(0, cut->position + cut->removeLength);
    }
    return result;
}

void WireClient::clear()
{
    m_bytes.clear();
    m_reads.clear();
}

bool WireClient::waitFor(const std::function<bool()>& pred, int timeoutMs)
{
    return waitUntil(pred, timeoutMs);
}

bool WireClient::waitForFrames(const QString& command, int n, int timeoutMs)
{
    return waitUntil([&] { return count(command) >= n; }, timeoutMs);
}

QString FieldOf(const QString& frame, int k)
{
    return GetField(frame, k, QLatin1Char(':'));
}

QList<ListedCall> ParseCurrentList(const QString& frame)
{
    QList<ListedCall> calls;
    const QString open = OpeningTag(cmd::CURRENTLIST);
    if (!frame.startsWith(open))
        return calls;
    const QString payload = frame.mid(open.size());
    // A record ends with "%", the frame character and a colon; the record taken keeps that ending.
    const QString recordEnd = QStringLiteral("%") + FrameChar + QLatin1Char(':');
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = payload.indexOf(recordEnd, start);
        if (end < 0)
            break;
        const QString record = payload.mid(start, end + recordEnd.size() - start);
        start = end + recordEnd.size();
        ListedCall call;
        call.name = GetField(record, 0, QLatin1Char(':'));
        // A record with an empty name ends the parse even if more record ends follow.
        if (call.name.isEmpty())
            break;
        call.number = ReadInt(GetField(record, 1, QLatin1Char(':')), 0);
        call.colour = GetField(record, 2, QLatin1Char(':')).toLongLong();
        call.ix = ReadInt(GetField(record, 3, QLatin1Char(':')), 0);
        const qsizetype open = record.indexOf(QString(FrameChar) + QLatin1Char('%'));
        const qsizetype close = record.indexOf(QStringLiteral("%") + FrameChar);
        // Callers lie between the frame character plus "%" and "%" plus the frame character; +2
        // skips that two-character opener. If either is missing, the list is empty and no callers
        // are read.
        const QString list = open >= 0 && close > open ? record.mid(open + 2, close - open - 2) : QString();
        for (int j = 0;; ++j) {
            // Callers come in groups of seven "~"-separated fields; a group whose first field is
            // empty ends them.
            if (GetField(list, 7 * j, QLatin1Char('~')).isEmpty())
                break;
            QStringList fields;
            for (int f = 0; f < 7; ++f)
                fields << GetField(list, 7 * j + f, QLatin1Char('~'));
            call.callers << fields;
        }
        calls << call;
    }
    return calls;
}

} // namespace tesk::test
