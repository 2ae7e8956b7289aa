#include "display/connection/ServerConnection.h"

#include "common/ClientIdentity.h"
#include "common/LogCategories.h"
#include "common/SettingsStore.h"
#include "common/StartParameters.h"
#include "protocol/TextHelpers.h"
#include "common/UserMessages.h"
#include "common/WinsockErrorCode.h"
#include "common/VersionCompare.h"
#include "display/connection/MessageDispatcher.h"
#include "display/connection/ReloadedSettings.h"
#include "display/connection/SystemRegisterPort.h"
#include "platform/TcpKeepAlive.h"
#include "platform/TcpPromptAck.h"
#include "protocol/Codepage.h"
#include "protocol/Commands.h"
#include "protocol/Framing.h"

#include <QHostAddress>
#include <QRandomGenerator>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace tesk {
namespace {

const QString kServerSettings = QStringLiteral("ServerSettings");
const QString kMinimumVersion = QStringLiteral("1.10.1");
constexpr int kMinimumDotlessVersion = 1101;

// One read of the socket is at most this much; the rest waits in the
// kernel until the next read.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

} // namespace

bool ServerConnection::FailureMayPass(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        return true;
    default:
        return false;
    }
}

namespace {

QString CountdownText(int delayMs)
{
    return QStringLiteral("Ej ansluten - n\u00E4sta f\u00F6rs\u00F6k om ") + QString::number(delayMs / 1000)
        + QStringLiteral(" sekunder");
}

} // namespace

ServerConnection::ServerConnection(SettingsStore& settings, ClientIdentity& identity, UserMessages& messages,
                                   SystemRegisterPort& systemRegister, QObject* parent)
    : ServerConnection(settings, identity, messages, systemRegister, Clock{}, parent)
{
}

ServerConnection::ServerConnection(SettingsStore& settings, ClientIdentity& identity, UserMessages& messages,
                                   SystemRegisterPort& systemRegister, Clock clock, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_identity(identity)
    , m_messages(messages)
    , m_systemRegister(systemRegister)
    , m_clock(std::move(clock))
    , ClientSocket1(this)
    , Timer3(this)
    , ReconnectTimer(this)
    , m_handshake(settings, identity, [this](const QString& command, const QStringList& fields) {
        SendFrame(command, fields);
    })
{
    if (m_clock.tickMs <= 0)
        m_clock.tickMs = 1000;
    if (m_clock.minuteMs <= 0)
        m_clock.minuteMs = 60000;
    if (!m_clock.random)
        m_clock.random = [](int bound) { return static_cast<int>(QRandomGenerator::global()->bounded(bound)); };

    m_assembler.setDropReporter([this](const QString& reason) {
        qCWarning(lcConnection).noquote() << "message dropped:" << reason;
        m_messages.ShowInfoMessage(QStringLiteral("Error in ClientSocket1Read!\r\r") + reason);
    });

    const StartParameters parameters = StartParameters::Read(m_identity);
    m_registerauto = parameters.registerauto;
    m_paramcalllista = parameters.paramcalllista;

    m_statusText = QStringLiteral("Ej ansluten");

    Timer3.setSingleShot(false);
    Timer3.setInterval(m_clock.tickMs);
    ReconnectTimer.setInterval(m_clock.minuteMs);

    ClientSocket1.setReadBufferSize(kReadBufferBytes);
    connect(&ClientSocket1, &QTcpSocket::connected, this, &ServerConnection::ClientSocket1Connect);
    connect(&ClientSocket1, &QTcpSocket::disconnected, this, [this] {
        if (m_attemptEnded)
            return;
        m_attemptEnded = true;
        ClientSocket1Disconnect();
    });
    connect(&ClientSocket1, &QTcpSocket::errorOccurred, this, &ServerConnection::ClientSocket1Error);
    // Queued on purpose: the socket does not signal readyRead again while a
    // readyRead handler runs, and a box opened by a handler must not keep
    // the later reads from coming through.
    connect(&ClientSocket1, &QTcpSocket::readyRead, this, &ServerConnection::ClientSocket1Read, Qt::QueuedConnection);
    connect(&Timer3, &QTimer::timeout, this, &ServerConnection::Timer3Timer);
    connect(&m_handshake, &Handshake::settingsReloaded, this, &ServerConnection::ReloadSettings);
    connect(&m_handshake, &Handshake::serverSettingsSettled, this, &ServerConnection::serverSettingsSettled);
    connect(&m_handshake, &Handshake::reannounced, this, [this] {
        ShowConnected(m_attempt);
        m_systemRegister.ConnectionBack();
    });
    connect(&m_handshake, &Handshake::newBuildStarted, this, [this] {
        CloseConnection();
        StopTimers();
        Q_EMIT closeProgramRequested();
    });
    connect(&ReconnectTimer, &QTimer::timeout, this, &ServerConnection::ReconnectTimerTimer);
}

ServerConnection::~ServerConnection()
{
    WithdrawQuestion();
    StopTimers();
    m_attemptEnded = true;
    ClientSocket1.abort();
}

void ServerConnection::StopTimers()
{
    Timer3.stop();
    ReconnectTimer.stop();
}

void ServerConnection::StopRetryCountdown()
{
    if (!Timer3.isActive())
        return;
    Timer3.stop();
    SetStatus(QStringLiteral("Ej ansluten"));
}

bool ServerConnection::isConnected() const
{
    return ClientSocket1.state() == QAbstractSocket::ConnectedState;
}

void ServerConnection::SetStatus(const QString& text)
{
    m_statusText = text;
    Q_EMIT statusTextChanged(text);
}

void ServerConnection::SetLamp(TColor colour)
{
    m_lamp = colour;
    Q_EMIT lampChanged(colour == LampGreen);
}

void ServerConnection::SendFrame(const QString& command, const QStringList& fields)
{
    SendText(ComposeFrame(command, fields));
}

bool ServerConnection::SendText(const QString& text)
{
    if (!isConnected())
        return false;
    const QByteArray bytes = ToAnsi(text);
    const qint64 written = ClientSocket1.write(bytes);
    if (written != bytes.size()) {
        qCWarning(lcConnection).noquote() << "frame not accepted for sending:" << ClientSocket1.errorString();
        return false;
    }
    return true;
}

void ServerConnection::Start()
{
    m_hasConnected = false;
    const QString name = m_settings.GetIniTextDef(kServerSettings, QStringLiteral("ServerName"), QStringLiteral("ERROR"));
    if (name == QLatin1String("ERROR")) {
        m_messages.ShowInfoMessage(
            QStringLiteral("G\u00E5 till Systemregistret och st\u00E4ll in servernamn och serverport."));
        m_systemRegister.SetTabs(SysRegPage::tsServersettings);
        m_systemRegister.ShowModalUnlessVisible();
        return;
    }
    ConnectToServer(false);
}

void ServerConnection::ConnectToServer(bool Reconnect)
{
    try {
        SetStatus(Reconnect ? QStringLiteral("\u00C5teransluter...")
                            : QStringLiteral("Ej ansluten - f\u00F6rs\u00F6ker ansluta..."));
        if (isConnected())
            CloseConnection();
        AbortPendingAttempt();

        const QString name = m_settings.GetIniText(kServerSettings, QStringLiteral("ServerName"));
        m_server = ServerAddress::FromName(name);
        m_portSetting = m_settings.ReadInt(kServerSettings, QStringLiteral("ServerPort"), 0);
        // A port outside 1..65535 must fail, not wrap round into another one.
        m_port = (m_portSetting > 0 && m_portSetting <= 65535) ? static_cast<quint16>(m_portSetting) : 0;
        m_reconnectTag = Reconnect;
        qCInfo(lcConnection).noquote() << (Reconnect ? "periodic reconnection to" : "connecting to")
                                       << m_server.text() << "port" << m_portSetting;
        OpenSocket();
    } catch (const std::exception& e) {
        qCWarning(lcConnection).noquote() << "could not prepare the connection:" << ExceptionText(e);
        m_messages.ShowInfoMessage(QStringLiteral("Error when connecting to server!\r\r")
                                   + ExceptionText(e));
    }
}

void ServerConnection::AbortPendingAttempt()
{
    if (ClientSocket1.state() == QAbstractSocket::ConnectedState)
        return;
    // A lookup or connect still under way is dropped without a word: its
    // late error or disconnect belongs to an attempt nobody waits for.
    m_attemptEnded = true;
    ClientSocket1.abort();
}

void ServerConnection::OpenSocket()
{
    ++m_attempt;
    m_handshake.Abandon();
    m_attemptConnected = false;
    m_attemptEnded = false;
    // Whatever a lost connection left half received belongs to it alone.
    m_assembler.reset();
    if (ConnectToServerAddress(ClientSocket1, m_server, m_port))
        return;
    // Not an address after all ("10.0.0.1.5"): it fails as an unknown host
    // would, without asking a name server about it.
    const quint64 attempt = m_attempt;
    QMetaObject::invokeMethod(
        this,
        [this, attempt] {
            if (attempt == m_attempt)
                ClientSocket1Error(QAbstractSocket::HostNotFoundError);
        },
        Qt::QueuedConnection);
}

bool ServerConnection::IsCurrentAttempt(quint64 attempt) const
{
    return attempt == m_attempt && !m_attemptEnded && isConnected();
}

void ServerConnection::CloseConnection()
{
    const auto state = ClientSocket1.state();
    if (state != QAbstractSocket::ConnectedState && state != QAbstractSocket::ClosingState)
        return;
    ClientSocket1.flush();
    ClientSocket1.disconnectFromHost();
    // Whatever could not be written by now is given up, so that the close
    // (and its disconnect handling) is complete when this returns.
    if (ClientSocket1.state() != QAbstractSocket::UnconnectedState)
        ClientSocket1.abort();
}

void ServerConnection::ReopenAfterResume()
{
    if (isConnected())
        CloseConnection();
    AbortPendingAttempt();
    m_reconnectTag = false;
    OpenSocket();
}

void ServerConnection::ClientSocket1Connect()
{
    m_attemptConnected = true;

    Timer3.stop();
    // The question about a server that was not there has answered itself.
    WithdrawQuestion();
    m_questionAsked = false;
    qCInfo(lcConnection).noquote() << "connected to" << ClientSocket1.peerAddress().toString() << "port"
                                   << ClientSocket1.peerPort();
    if (!EnableKeepAlive(ClientSocket1.socketDescriptor()))
        qCWarning(lcConnection) << "keep-alive could not be set; a dead link may go unnoticed";
    RequestPromptAcks(ClientSocket1.socketDescriptor());
    m_settings.SetActiveClientSocket(&ClientSocket1);
    m_hasConnected = true;
    Q_EMIT connectedToServer();

    Handshake::Start start;
    start.reconnect = m_reconnectTag;
    start.registerauto = m_registerauto;
    start.callList = m_paramcalllista;
    m_handshake.Begin(start);
}

void ServerConnection::ReloadSettings()
{
    m_speechSettings = ReadSpeechSettings(m_settings);
    Q_EMIT speechSettingsReloaded(m_speechSettings);
    m_boardSettings = ReadBoardSettings(m_settings);
    Q_EMIT boardSettingsReloaded(m_boardSettings);
}

void ServerConnection::setUpdateCheck(std::function<bool()> check)
{
    UpdateCheck now;
    if (check)
        now.start = [check = std::move(check)](UpdateCheck::Finished finished) {
            finished(check());
            return true;
        };
    setUpdateCheck(std::move(now));
}

void ServerConnection::setUpdateCheck(UpdateCheck check)
{
    m_handshake.setUpdateCheck(std::move(check));
}

void ServerConnection::ShowConnected(quint64 attempt)
{
    if (!IsCurrentAttempt(attempt))
        return;
    const ReconnectPlan plan = ReadReconnectPlan();
    SetLamp(LampGreen);
    SetStatus(QStringLiteral("Ansluten"));
    RestartReconnectTimer(plan);
    // A plan kept on the server alone is known once its answers are in.
    const QList<SettingKey> planKeys{{QStringLiteral("TESK"), QStringLiteral("RefreshConnection")},
                                     {QStringLiteral("TESK"), QStringLiteral("RefreshConnectionTimer")}};
    m_settings.WhenSettled(planKeys, this, [this, attempt, plan] {
        if (!IsCurrentAttempt(attempt))
            return;
        const ReconnectPlan fresh = ReadReconnectPlan();
        if (fresh.enabled != plan.enabled || fresh.intervalMs != plan.intervalMs)
            RestartReconnectTimer(fresh);
    });
    Q_EMIT connectionUp();
    Q_EMIT windowRepaintRequested();
}

bool ServerConnection::IsServerVersionAccepted(const QString& versionText)
{
    const bool belowByNumber = DotlessVersionNumber(versionText) < kMinimumDotlessVersion;
    const bool belowByParts = CompareDottedVersions(versionText, kMinimumVersion) < 0;
    return !(belowByNumber && belowByParts);
}

bool ServerConnection::CheckServerVersion(const QString& versionText)
{
    const quint64 attempt = m_attempt;
    m_serverVersion = versionText;
    if (m_systemRegister.isVisible())
        m_systemRegister.SetTabs(m_systemRegister.currentPage());

    if (!IsServerVersionAccepted(versionText)) {
        qCWarning(lcConnection).noquote() << "server version" << versionText << "refused: at least"
                                          << kMinimumVersion << "is needed; no retry";
        // Let go of the refused server before the box: while the box is open
        // nothing more from it may reach the board, and no retry may start.
        // The close is no loss to be retried: its handling is skipped.
        m_attemptEnded = true;
        CloseConnection();
        ReconnectTimer.stop();
        Timer3.stop();
        SetStatus(QStringLiteral("Fel serverversion ") + versionText + QStringLiteral(" INTE ansluten"));
        SetLamp(LampRed);
        Q_EMIT versionRefused(m_statusText);
        m_messages.ShowInfoMessage(QStringLiteral("Fel serverversion!\r\rTESK-Servern har version ") + versionText
                                   + QStringLiteral("\r") + QStringLiteral("Minst version ") + kMinimumVersion
                                   + QStringLiteral(" kr\u00E4vs!"));
        return false;
    }

    // An answer read before a loss that has been handled since belongs to a
    // connection that is gone: it must not turn the lamp green.
    if (!IsCurrentAttempt(attempt))
        return true;
    qCInfo(lcConnection).noquote() << "server version" << versionText << "accepted";
    m_handshake.VersionAccepted();
    ShowConnected(attempt);
    return true;
}

ServerConnection::ReconnectPlan ServerConnection::ReadReconnectPlan()
{
    ReconnectPlan plan;
    plan.enabled = m_settings.ReadBool(QStringLiteral("TESK"), QStringLiteral("RefreshConnection"), false);
    if (!plan.enabled)
        return plan;
    // Less than a minute would reconnect without pause; more than the timer
    // holds would wrap round.
    const int minutes = std::max(1, m_settings.ReadInt(QStringLiteral("TESK"), QStringLiteral("RefreshConnectionTimer"), 1));
    plan.intervalMs = static_cast<int>(std::min<qint64>(qint64(minutes) * m_clock.minuteMs, std::numeric_limits<int>::max()));
    return plan;
}

void ServerConnection::RestartReconnectTimer(const ReconnectPlan& plan)
{
    ReconnectTimer.stop();
    if (!plan.enabled)
        return;
    ReconnectTimer.setInterval(plan.intervalMs);
    ReconnectTimer.start();
}

void ServerConnection::StartRetryCountdown()
{
    const int drawn = std::clamp(m_clock.random(15000), 0, 14999);
    const int delay = (drawn / 1000) * 1000 + 3000;
    Timer3.stop();
    m_timer3Tag = delay;
    Timer3.start();
    qCInfo(lcConnection) << "next attempt in" << delay / 1000 << "s";
    SetStatus(CountdownText(delay));
}

void ServerConnection::ClientSocket1Disconnect()
{
    qCInfo(lcConnection).noquote() << "connection lost:"
                                   << (ClientSocket1.error() == QAbstractSocket::UnknownSocketError
                                           ? QStringLiteral("closed")
                                           : ClientSocket1.errorString());
    // The periodic reconnection belongs to a connection that is up. Left
    // running, it would fire into the countdown and come back with RECONNECT
    // alone: no version check, no fresh call list, yet a green lamp and the
    // stale-data banner gone. The way back from a loss is the countdown's
    // full handshake; the next accepted connection starts the timer again.
    ReconnectTimer.stop();
    m_handshake.Abandon();
    if (m_hasConnected)
        StartRetryCountdown();
    else
        SetStatus(QStringLiteral("Ej ansluten - kontrollera Serverinst\u00E4llningarna i Systemregistret"));
    SetLamp(LampRed);
    if (!m_plannedClose)
        Q_EMIT connectionDown();
}

void ServerConnection::ClientSocket1Error(QAbstractSocket::SocketError error)
{
    if (m_attemptEnded)
        return;
    if (m_attemptConnected) {
        // A connection that was up: its end is the disconnect, which the
        // socket reports as well unless it is already unconnected.
        if (ClientSocket1.state() != QAbstractSocket::UnconnectedState)
            return;
        m_attemptEnded = true;
        ClientSocket1Disconnect();
        return;
    }
    m_attemptEnded = true;
    qCWarning(lcConnection).noquote() << "could not connect to" << m_server.text() << "port" << m_portSetting
                                      << ":" << ClientSocket1.errorString() << "(" << WinsockErrorCode(error) << ")";
    if (m_hasConnected) {
        ClientSocket1Disconnect();
        return;
    }
    // Not yet connected since the start or the last save of the server
    // settings. A server that is merely not up yet is tried again as after
    // a loss, so a display that boots before its server finds it by itself;
    // anything else waits for the settings to be put right.
    if (FailureMayPass(error))
        StartRetryCountdown();
    else
        Timer3.stop();
    // Before the question: the board is to say so while the box is open.
    Q_EMIT connectionDown();
    AskToEditServerSettings(WinsockErrorCode(error));
}

void ServerConnection::AskToEditServerSettings(int errorCode)
{
    // Once until the next success or the next save of the server settings:
    // the retries that follow must not stack a box on the open one, nor ask
    // again every few seconds after a person has answered.
    if (m_questionAsked) {
        qCInfo(lcConnection) << "the server settings question has been asked already";
        return;
    }
    m_questionAsked = true;
    const QString question = QStringLiteral("Det gick inte att ansluta till ") + m_server.text()
        + QStringLiteral(" p\u00E5 port ") + QString::number(m_portSetting) + QStringLiteral("!") + QStringLiteral("\r\r")
        + QStringLiteral("Felkoden \u00E4r: ") + QString::number(errorCode) + QStringLiteral("\r\r")
        + QStringLiteral("Redigera serverinst\u00E4llningarna?");
    m_question = m_messages.AskYesNo(question, this, [this](bool yes) {
        m_question = 0;
        if (!yes)
            return;
        m_systemRegister.SetTabs(SysRegPage::tsServersettings);
        m_systemRegister.ShowModalUnlessVisible();
    });
}

void ServerConnection::WithdrawQuestion()
{
    if (m_question != 0)
        m_messages.WithdrawQuestion(std::exchange(m_question, 0));
}

void ServerConnection::ServerSettingsSaving()
{
    // The save connects afresh itself; a countdown left running would start
    // attempts of its own beside it, and an attempt under way would fail in
    // the pause and ask about a server no longer chosen (or, if it got
    // through, run a whole handshake against it).
    Timer3.stop();
    m_timer3Tag = 0;
    ReconnectTimer.stop();
    AbortPendingAttempt();
    WithdrawQuestion();
}

void ServerConnection::ServerSettingsChanged()
{
    ServerSettingsSaving();
    m_questionAsked = false;
}

void ServerConnection::ClientSocket1Read()
{
    try {
        const QByteArray chunk = ClientSocket1.readAll();
        if (chunk.isEmpty())
            return;
        // Re-armed at every read: the system falls back to delayed
        // acknowledgements by itself, and the next call must not wait on one.
        RequestPromptAcks(ClientSocket1.socketDescriptor());
        std::optional<QString> message = m_assembler.feed(chunk);
        if (message && m_messageHandler)
            m_messageHandler(*message);
    } catch (const std::exception& e) {
        m_messages.ShowInfoMessage(QStringLiteral("Error in ClientSocket1Read!\r\r") + ExceptionText(e));
    }
}

void ServerConnection::Timer3Timer()
{
    Timer3.stop();
    if (m_timer3Tag > 0) {
        m_timer3Tag -= 1000;
        Timer3.start();
        SetStatus(CountdownText(m_timer3Tag));
        return;
    }
    if (isConnected())
        return;
    ConnectToServer(false);
    const int drawn = std::clamp(m_clock.random(15000), 0, 14999);
    m_timer3Tag = (drawn / 1000) * 1000 + 3000;
    Timer3.start();
}

void ServerConnection::ReconnectTimerTimer()
{
    ReconnectTimer.stop();
    // A close of our own, back within moments: no reason to tell the room
    // the calls may be stale.
    m_plannedClose = true;
    CloseConnection();
    m_plannedClose = false;
    ConnectToServer(true);
}

void ConnectDispatcher(ServerConnection& connection, MessageDispatcher& dispatcher)
{
    connection.setMessageHandler([&dispatcher](const QString& message) { dispatcher.HandleServerMessage(message); });
    dispatcher.setVersionCheck([&connection](const QString& version) { return connection.CheckServerVersion(version); });
}

} // namespace tesk
