#pragma once

#include "common/BoardSettings.h"
#include "common/ServerAddress.h"
#include "common/UserMessages.h"
#include "display/connection/Handshake.h"
#include "display/connection/ReloadedSettings.h"
#include "protocol/ReceiveAssembly.h"
#include "protocol/Records.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace tesk {

class ClientIdentity;
class MessageDispatcher;
class SettingsStore;
class SystemRegisterPort;

// The main connection to the call server: opening it from the stored server
// settings, the handshake, the server version check, the status lamp and
// text, the retry countdown after a loss (Timer3, 3 to 17 s drawn at
// random) and the optional periodic reconnection (ReconnectTimer).
//
// Status (for the main window's status bar): statusText()/statusTextChanged,
// lampColour()/lampChanged (255 red, 32768 green), windowRepaintRequested
// ("repaint the window and its two buttons").
//
// Every attempt starts from a clean socket: one still looking up or
// connecting is aborted silently first. A failed attempt is reported through
// the socket's error alone (no disconnect) and the retry runs from there.
// A loss of an established connection is handled once, however many of
// error and disconnect the socket reports.
//
// A failure before the first success (since the start or the last save of
// the server settings) asks "Redigera serverinställningarna?" once, without
// waiting for the answer; one that may pass is also retried by the
// countdown, and the question goes by itself when the connection is made.
//
// Wiring (the main window):
//   ServerConnection conn(settings, identity, messages, systemRegister);
//   MessageDispatcher dispatcher(model, settings, identity, messages, systemRegister, announcer);
//   ConnectDispatcher(conn, dispatcher);
//   conn.setUpdateCheck(...)   // once the update client exists
//   conn.Start();              // at the first activation
class ServerConnection : public QObject {
    Q_OBJECT
public:
    static constexpr TColor LampRed = 255;
    static constexpr TColor LampGreen = 32768;

    // Time and chance, injectable so that tests run the countdown in
    // milliseconds: tickMs is Timer3's interval (1000), minuteMs the length
    // of one minute of ReconnectTimer (60000), random(n) a number 0..n-1.
    struct Clock {
        int tickMs = 1000;
        int minuteMs = 60000;
        std::function<int(int bound)> random;
    };

    ServerConnection(SettingsStore& settings, ClientIdentity& identity, UserMessages& messages,
                     SystemRegisterPort& systemRegister, QObject* parent = nullptr);
    ServerConnection(SettingsStore& settings, ClientIdentity& identity, UserMessages& messages,
                     SystemRegisterPort& systemRegister, Clock clock, QObject* parent = nullptr);
    ~ServerConnection() override;

    // Each assembled message text goes here (the dispatcher).
    void setMessageHandler(std::function<void(const QString&)> handler) { m_messageHandler = std::move(handler); }
    // Runs at the first successful connection (and after the server settings
    // were saved); a newer build started ends this program. None until the
    // update client exists.
    void setUpdateCheck(UpdateCheck check);
    // A check that decides at once (true: a newer build was started).
    void setUpdateCheck(std::function<bool()> check);

    // Start parameters AUTOREGISTER ("1") and CALLLIST; read from the
    // command line at construction.
    bool registerauto() const { return m_registerauto; }
    QString paramcalllista() const { return m_paramcalllista; }

    // First activation of the main window: asks for the server settings when
    // there is no server name, else connects.
    void Start();
    void ConnectToServer(bool Reconnect);
    // Closes the connection if it is up (runs the disconnect handling).
    void CloseConnection();
    // The server settings are being saved and the save connects afresh
    // after its pause: the old settings are not tried any more (the retry
    // countdown and the periodic reconnection stop, an attempt still
    // looking up or connecting is dropped), and an open question about them
    // is taken back. A connection that is up stays, so that the old server
    // gets the new settings as its copies.
    void ServerSettingsSaving();
    // The server settings were stored anew: as ServerSettingsSaving, and the
    // new ones may be asked about, once.
    void ServerSettingsChanged();
    bool isConnected() const;
    // Which socket is the current one: changes whenever one is opened, so an
    // answer owed on an earlier socket is known never to come.
    quint64 connectionSerial() const { return m_attempt; }
    // Resume after a suspension: close if up, then open again, as a first
    // connection, with the host and port already held.
    void ReopenAfterResume();

    // Sends one frame if the connection is up; nothing is queued or checked.
    void SendFrame(const QString& command, const QStringList& fields);
    // An already composed frame (a confirmation from the board); in
    // Windows-1252, only while connected, never queued. False when it did
    // not go out: no connection, or the socket refused it.
    bool SendText(const QString& text);

    // The version check, called by the dispatcher with RETSERVERVERSION's
    // version text. False when the version is refused.
    bool CheckServerVersion(const QString& versionText);
    // Refused only when below 1.10.1 both number by number and by the
    // dots-removed integer.
    static bool IsServerVersionAccepted(const QString& versionText);
    // A failure to connect that may pass by itself: a server or network not
    // up yet (the display booted faster after a power cut), a name server
    // not yet reachable.
    static bool FailureMayPass(QAbstractSocket::SocketError error);

    QString statusText() const { return m_statusText; }
    TColor lampColour() const { return m_lamp; }

    bool HasConnected() const { return m_hasConnected; }
    void setHasConnected(bool value) { m_hasConnected = value; }
    bool UpdateCheckPending() const { return m_handshake.UpdateCheckPending(); }
    void setUpdateCheckPending(bool value) { m_handshake.setUpdateCheckPending(value); }
    QString ServerVersion() const { return m_serverVersion; }
    // Until the next RETSERVERVERSION: the version of a server no longer
    // chosen must not be shown or decide anything.
    void ClearServerVersion() { m_serverVersion.clear(); }

    const BoardSettings& boardSettings() const { return m_boardSettings; }
    const SpeechSettings& speechSettings() const { return m_speechSettings; }

    // For tests and the main window's shutdown.
    QTcpSocket& socket() { return ClientSocket1; }
    const QTimer& timer3() const { return Timer3; }
    // The open "Redigera serverinställningarna?" question; 0 when none.
    UserMessages::QuestionId openQuestion() const { return m_question; }
    const QTimer& reconnectTimer() const { return ReconnectTimer; }
    const Handshake& handshake() const { return m_handshake; }
    int timer3Tag() const { return m_timer3Tag; }
    void StopTimers();
    // Ends a running retry countdown without an attempt; its status text
    // gives way to "Ej ansluten" (nothing counts down any more).
    void StopRetryCountdown();

Q_SIGNALS:
    void statusTextChanged(const QString& text);
    void lampChanged(bool green); // lampColour() tells the colour
    void windowRepaintRequested();
    // The update check started a newer build: set CloseNow and close.
    void closeProgramRequested();
    // Reloaded at every successful connection; the main window hands them to
    // the board and re-creates the speech engine (when UseSAPI5).
    void boardSettingsReloaded(const tesk::BoardSettings& settings);
    void speechSettingsReloaded(const tesk::SpeechSettings& settings);
    // Every successful connection (after ActiveClientSocket is set).
    void connectedToServer();
    // The server's copies of the settings this connection fetched have
    // settled: what reads them (the screen saver, the wall screen) may be
    // applied again, so a value set centrally takes effect.
    void serverSettingsSettled();
    // The connection was lost, or an attempt failed: what the board shows
    // is no longer kept up to date. Not for the close of a periodic
    // reconnection; its attempt reports a failure like any other.
    void connectionDown();
    // The server's version was refused; the text is the new status text.
    void versionRefused(const QString& statusText);
    // The connection is up and the calls flow again (a version accepted, or
    // a periodic reconnection through).
    void connectionUp();

private:
    void ClientSocket1Connect();
    void ClientSocket1Disconnect();
    void ClientSocket1Error(QAbstractSocket::SocketError error);
    void ClientSocket1Read();
    void Timer3Timer();
    void ReconnectTimerTimer();
    // The settings of each connection, once the server has answered.
    void ReloadSettings();

    // Whether the connection of that attempt is still the one that is up.
    bool IsCurrentAttempt(quint64 attempt) const;
    // Green lamp, "Ansluten" and the periodic reconnection, unless the
    // attempt was lost or replaced meanwhile.
    void ShowConnected(quint64 attempt);
    struct ReconnectPlan {
        bool enabled = false;
        int intervalMs = 0;
    };
    ReconnectPlan ReadReconnectPlan();
    void RestartReconnectTimer(const ReconnectPlan& plan);

    void StartRetryCountdown();
    void OpenSocket();
    void AbortPendingAttempt();
    void AskToEditServerSettings(int errorCode);
    void WithdrawQuestion();
    void SetStatus(const QString& text);
    void SetLamp(TColor colour);

    SettingsStore& m_settings;
    ClientIdentity& m_identity;
    UserMessages& m_messages;
    SystemRegisterPort& m_systemRegister;
    Clock m_clock;

    QTcpSocket ClientSocket1;
    QTimer Timer3;
    QTimer ReconnectTimer;
    ReceiveAssembler m_assembler;

    std::function<void(const QString&)> m_messageHandler;
    Handshake m_handshake;

    bool m_registerauto = false;
    QString m_paramcalllista;

    ServerAddress m_server;
    quint16 m_port = 0;
    int m_portSetting = 0; // as stored, for the error question
    bool m_reconnectTag = false;

    quint64 m_attempt = 0;         // increases with every opened attempt
    bool m_attemptConnected = false;
    bool m_attemptEnded = false;   // the loss or failure of this attempt is handled
    bool m_plannedClose = false;   // the periodic reconnection is closing it

    int m_timer3Tag = 0;
    UserMessages::QuestionId m_question = 0;
    bool m_questionAsked = false;  // since the last success or settings save
    bool m_hasConnected = false;
    QString m_serverVersion;
    QString m_statusText;
    TColor m_lamp = LampRed;
    BoardSettings m_boardSettings;
    SpeechSettings m_speechSettings;
};

// Routes the connection's messages to the dispatcher and the dispatcher's
// version answers to the connection's version check.
void ConnectDispatcher(ServerConnection& connection, MessageDispatcher& dispatcher);

} // namespace tesk
