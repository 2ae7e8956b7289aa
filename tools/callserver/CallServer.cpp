/*
 * Runs the TCP side of the simulated call server: each accepted socket becomes a ClientSession
 * whose complete frames reach onFrame, where the command between the first character and the first
 * colon picks an answer drawn from the register and config. Sessions that ask for a call list are
 * marked as displays, and changes to calls or stations send every connected display its list
 * again. Sessions are held as guarded pointers in m_sessions and removed when they close. Further
 * methods disturb displays on purpose: dropped or half-sent connections, a timed refusal to listen
 * and stray bytes.
 */
#include "CallServer.h"

#include "ServerMessages.h"

#include "protocol/TextHelpers.h"
#include "protocol/Codepage.h"
#include "protocol/Commands.h"
#include "protocol/Framing.h"

#include <QTcpSocket>
#include <QTimer>

namespace tesk::sim {

namespace {

constexpr int kLoggedFrameChars = 600;

QString CommandOf(const QString& frame)
{
    // At least one character must lie between the leading character and the first colon: "xABC:1"
    // gives "ABC", while "x:1" or a frame without a colon gives an empty command, which onFrame
    // ignores.
    const qsizetype colon = frame.indexOf(QLatin1Char(':'));
    return colon > 1 ? frame.mid(1, colon - 1) : QString();
}

QString Shortened(const QString& text)
{
    if (text.size() <= kLoggedFrameChars)
        return text;
    // A 1000-character frame logs as its first 600 characters followed by " … (1000 tecken)".
    return text.left(kLoggedFrameChars) + QStringLiteral(" … (%1 tecken)").arg(text.size());
}

// A colour from the wire: decimal 0x00BBGGRR; anything else is black.
TColor ReadColour(const QString& text)
{
    bool ok = false;
    // Read as 64 bits so the whole unsigned 32-bit range fits.
    const qint64 value = TrimBlank(text).toLongLong(&ok);
    return ok && value >= 0 && value <= 0xFFFFFFFFLL ? TColor(value) : 0;
}

} // namespace

CallServer::CallServer(Register& reg, const ServerConfig& config, Clock clock, Logger logger, QObject* parent)
    : QObject(parent)
    , m_reg(reg)
    , m_config(config)
    , m_clock(std::move(clock))
    , m_logger(std::move(logger))
    , m_update(config.update)
{
    m_uptime.start();
    connect(&m_server, &QTcpServer::newConnection, this, &CallServer::onNewConnection);
    m_refusal.setSingleShot(true);
    connect(&m_refusal, &QTimer::timeout, this, &CallServer::listenAgain);
}

CallServer::~CallServer()
{
    close();
}

bool CallServer::listen(const QHostAddress& address, quint16 port)
{
    if (!m_server.listen(address, port))
        return false;
    m_listenAddress = address;
    // The actual port is kept, so a listen on port 0 rebinds to the same assigned port after a
    // refusal.
    m_listenPort = m_server.serverPort();
    return true;
}

void CallServer::dropDisplays(bool midMessage)
{
    // A copy is walked because closing a session can reach onClosed, which removes it from
    // m_sessions.
    const auto sessions = m_sessions;
    for (const QPointer<ClientSession>& s : sessions) {
        if (!s || !s->display || !s->isConnected())
            continue;
        if (midMessage) {
            // Everything queued before goes out first, then the pieces, then
            // the close: the display is left holding half a message that has
            // already taken it several reads.
            const QByteArray cut = longCallList(s->clientName).left(kCutMessageBytes);
            // With 65536 bytes, piece is 16385 and the loop sends four pieces, the last 16381
            // bytes; the +1 keeps a remainder from making a fifth.
            const qsizetype piece = cut.size() / kCutMessagePieces + 1;
            for (qsizetype at = 0; at < cut.size(); at += piece)
                s->sendRaw(cut.mid(at, piece), kCutMessagePieceGapMs);
            s->closeWhenSent();
        } else {
            s->close();
        }
    }
}

QByteArray CallServer::longCallList(const QString& clientName) const
{
    // The display's own records, repeated until the list is long enough; a
    // display with none gets one made up.
    std::vector<const SimResource*> own = m_reg.resourcesFor(clientName);
    SimResource standIn;
    if (own.empty()) {
        standIn.number = 1;
        standIn.name = QStringLiteral("Reserv");
        own.push_back(&standIn);
    }
    // Passes are added while n·once is below twice kCutMessageBytes: with once = 1000 the loop
    // runs for n = 0..131, adding 132 copies, so the cut never reaches the end marker.
    const qsizetype once = ToAnsi(msg::CurrentList(own)).size();
    std::vector<const SimResource*> records;
    for (qsizetype n = 0; n * once < 2 * kCutMessageBytes; ++n)
        records.insert(records.end(), own.begin(), own.end());
    return ToAnsi(cmd::DataStart) + ToAnsi(msg::CurrentList(records)) + ToAnsi(cmd::DataEnd);
}

void CallServer::refuseConnectionsFor(int ms)
{
    // Listening stops first, so that nothing gets back in between.
    m_server.close();
    // remainingTime is -1 for an idle timer, so the first refusal always starts it; a 2000 ms
    // request while 5000 ms remain leaves the 5000 ms.
    if (ms > m_refusal.remainingTime())
        m_refusal.start(ms);
    dropDisplays(false);
}

void CallServer::listenAgain()
{
    if (m_server.isListening())
        return;
    if (m_server.listen(m_listenAddress, m_listenPort))
        log(QStringLiteral("tar emot anslutningar igen"));
    else
        log(QStringLiteral("kan inte lyssna igen: %1").arg(m_server.errorString()));
}

void CallServer::sendJunk(const QByteArray& bytes)
{
    // Sent with no gap, and only to connected sessions that have asked for a call list.
    for (const QPointer<ClientSession>& s : std::as_const(m_sessions)) {
        if (s && s->display && s->isConnected())
            s->sendRaw(bytes, 0);
    }
}

void CallServer::close()
{
    // Stopping the refusal timer keeps listenAgain from reopening the listener after close.
    m_refusal.stop();
    m_server.close();
    const auto sessions = m_sessions;
    // The list is emptied and each session disconnected from this before it closes, so onClosed
    // does not run for it.
    m_sessions.clear();
    for (const QPointer<ClientSession>& s : sessions) {
        if (s) {
            s->disconnect(this);
            s->close();
            s->deleteLater();
        }
    }
}

int CallServer::displayCount() const
{
    int n = 0;
    for (const QPointer<ClientSession>& s : m_sessions) {
        if (s && s->display && s->isConnected())
            ++n;
    }
    return n;
}

void CallServer::log(const QString& line) const
{
    if (m_logger)
        m_logger(line);
}

void CallServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // A child of this server, tracked through a QPointer so a deleted session reads as null in
        // every loop.
        auto* session = new ClientSession(socket, m_config.session, this);
        m_sessions.append(session);
        log(QStringLiteral("%1 ansluten").arg(session->peer()));
        connect(session, &ClientSession::frameReceived, this, &CallServer::onFrame);
        connect(session, &ClientSession::closed, this, &CallServer::onClosed);
        connect(session, &ClientSession::textDropped, this, [this](ClientSession* s, const QString& text) {
            log(QStringLiteral("%1 <- (text utanför ramar ignoreras) %2").arg(s->peer(), Shortened(text)));
        });
        connect(session, &ClientSession::stalled, this, [this](ClientSession* s) {
            log(QStringLiteral("%1 läser inte det servern skickar; anslutningen stängs").arg(s->peer()));
        });
        connect(session, &ClientSession::overflowed, this, [this](ClientSession* s) {
            log(QStringLiteral("%1 skickade mer än %2 byte utan en hel ram; anslutningen stängs")
                    .arg(s->peer())
                    .arg(m_config.session.maxPendingBytes));
        });
    }
}

void CallServer::onClosed(ClientSession* session)
{
    log(QStringLiteral("%1 frånkopplad").arg(session->peer()));
    m_sessions.removeAll(session);
    // Deferred because the closed signal comes from the session itself.
    session->deleteLater();
}

bool CallServer::isRegistered(const ClientSession& session) const
{
    // Registration counts whether made on this connection or found by name in the register.
    return session.registeredHere || m_reg.findClient(session.clientName) != nullptr;
}

void CallServer::sendCallList(ClientSession& session)
{
    // Only with requireRegistration can a list be held back; awaitingRegistration limits the error
    // to one and lets REGISTERUPATEMACHINE send the list later.
    if (m_config.requireRegistration && !isRegistered(session)) {
        // Told once; the list follows as soon as the client registers.
        if (!session.awaitingRegistration) {
            session.awaitingRegistration = true;
            session.sendMessage(msg::NotRegistered());
            log(QStringLiteral("%1 -> ERROR: 001 (\"%2\" är inte registrerad)").arg(session.peer(), session.clientName));
        }
        return;
    }
    session.awaitingRegistration = false;
    session.sendMessage(msg::CurrentList(m_reg.resourcesFor(session.clientName)));
    ++m_listsSent;
}

void CallServer::becomeDisplay(ClientSession& session, const QString& clientName)
{
    if (!clientName.isEmpty())
        session.clientName = clientName;
    session.display = true;
    // A display that asks again is told again.
    session.awaitingRegistration = false;
    sendCallList(session);
}

void CallServer::broadcastCallLists()
{
    for (const QPointer<ClientSession>& s : std::as_const(m_sessions)) {
        if (s && s->display && s->isConnected())
            sendCallList(*s);
    }
}

void CallServer::onFrame(ClientSession* session, const QString& frame)
{
    log(QStringLiteral("%1 <- %2").arg(session->peer(), Shortened(frame)));
    const QString command = CommandOf(frame);
    const std::optional<FrameCut> cut = FindFrame(frame, command);
    // Frames with no command, or that FindFrame cannot cut, still emit frameHandled so waiters are
    // not left hanging.
    if (command.isEmpty() || !cut) {
        emit frameHandled(command);
        return;
    }
    const auto field = [&](int k) { return cut->field(k); };
    ClientSession& s = *session;

    if (command == cmd::GETSERVERVERSION) {
        // Here a given name replaces the session's name; GETALLCALLABLES below only fills in a
        // missing one.
        if (!field(1).isEmpty())
            s.clientName = field(1);
        s.sendMessage(msg::ServerVersion(m_config.serverVersion));
    } else if (command == cmd::REGISTERUPATEMACHINE) {
        const QString name = field(1).isEmpty() ? s.clientName : field(1);
        if (name.isEmpty()) {
            s.sendMessage(msg::ErrorReport(QStringLiteral("Klientnamn saknas i registreringen.")));
        } else if (const SimClient* client = m_reg.registerClient(name, field(3), ReadColour(field(4)))) {
            s.registeredHere = true;
            if (s.clientName.isEmpty())
                s.clientName = name;
            s.sendMessage(msg::ClientData(*client));
            if (s.display && s.awaitingRegistration)
                sendCallList(s);
        } else {
            s.sendMessage(msg::ErrorReport(QStringLiteral("Klientregistret är fullt.")));
        }
    } else if (command == cmd::POSTCALLABLESLIST) {
        const QString name = field(1).isEmpty() ? s.clientName : field(1);
        QList<QPair<int, int>> entries;
        // Entries are number/value pairs from field 3 on, at most MaxStationEntries; the first
        // empty number ends them, negative or unreadable numbers are skipped, and the value is
        // read with the index h as fallback.
        for (int h = 0; h < Register::MaxStationEntries; ++h) {
            const QString numberText = field(3 + 2 * h);
            if (numberText.isEmpty())
                break;
            const int number = ReadInt(numberText, -1);
            if (number >= 0)
                entries.append({number, ReadInt(field(4 + 2 * h), h)});
        }
        if (!name.isEmpty()) {
            m_reg.setStation(name, entries);
            broadcastCallLists();
        }
    } else if (command == cmd::RECONNECT || command == cmd::GETCALLLIST) {
        becomeDisplay(s, field(1));
    } else if (command == cmd::GETKLINIKNAMN) {
        s.sendMessage(msg::ClinicName(m_config.clinicName));
    } else if (command == cmd::GETINITEXT) {
        const QString answer = msg::IniText(m_reg.setting(field(1), field(2)));
        // No delay answers at once; in-order delay hands the wait to sendMessageAfter; otherwise
        // only settings answers are timed here.
        if (m_config.iniDelayMs <= 0) {
            s.sendMessage(answer);
        } else if (m_config.iniDelayInOrder) {
            s.sendMessageAfter(answer, m_config.iniDelayMs);
        } else {
            // One after the other, in the order asked, each taking the delay.
            const qint64 now = m_uptime.elapsed();
            // Each answer is due one delay after the later of now and the previous due time: with
            // 500 ms and two requests at 1000 ms they go at 1500 and 2000 ms. The session is the
            // timer's context, so a deleted session drops the answer.
            s.iniAnswerDueMs = std::max(now, s.iniAnswerDueMs) + m_config.iniDelayMs;
            QTimer::singleShot(int(s.iniAnswerDueMs - now), &s, [session = &s, answer] { session->sendMessage(answer); });
        }
    } else if (command == cmd::SETINITEXT) {
        // A failed store is only logged; the client gets no answer either way.
        if (!m_reg.setSetting(field(1), field(2), field(3)))
            log(QStringLiteral("%1: inställningsregistret är fullt; SETINITEXT ignoreras").arg(s.peer()));
    } else if (command == cmd::GETALLCALLABLES) {
        if (!field(1).isEmpty() && s.clientName.isEmpty())
            s.clientName = field(1);
        s.sendMessage(msg::AllCallables(m_reg));
    } else if (command == cmd::GETSTATIONCALLABLES) {
        s.sendMessage(msg::StationCallables(m_reg.station(field(1).isEmpty() ? s.clientName : field(1))));
    } else if (command == cmd::COMING) {
        const SimClient* client = m_reg.findClient(s.clientName);
        // The confirmer is named by the registered client's place when non-blank, else by the
        // session's name, else "Okänd".
        QString byName = client && !TrimBlank(client->place).isEmpty() ? client->place : s.clientName;
        if (byName.isEmpty())
            byName = QStringLiteral("Okänd");
        // Fields 1 and 2 are the resource and call numbers; only a successful confirm resends
        // lists.
        if (m_reg.confirmCall(ReadInt(field(1), 0), ReadInt(field(2), 0), byName, m_clock()))
            broadcastCallLists();
        else
            log(QStringLiteral("%1: COMING för en kallelse som inte finns (%2, %3)").arg(s.peer(), field(1), field(2)));
    } else if (command == cmd::GETNEWCLIENT) {
        // The update service answers the session itself; its returned text is only logged.
        log(QStringLiteral("%1 -> %2").arg(s.peer(), m_update.answer(s, field(1))));
    } else {
        log(QStringLiteral("%1: okänt kommando %2 ignoreras").arg(s.peer(), command));
    }
    emit frameHandled(command);
}

} // namespace tesk::sim
