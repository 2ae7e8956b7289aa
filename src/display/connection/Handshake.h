#pragma once

#include "common/ServerSettingsCopy.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tesk {

class ClientIdentity;
class SettingsStore;
class UpdateClient;

// What the handshake needs of the update check: the settings it reads, and a
// way to run it that reports its end once (true: a newer build was started).
struct UpdateCheck {
    struct Read {
        SettingKey key;
        bool serverOnly = false;
    };
    std::function<QList<Read>()> settingsRead;
    std::function<void(std::function<void(bool restartStarted)> finished)> run;
};

// The program's update client as the handshake's update check.
UpdateCheck UpdateCheckOf(UpdateClient& client);

// The steps from "connected" to "calls flowing" on one connection, as a
// state machine driven by the settings answers, the update check's end and
// the version answer. Nothing in it waits:
//   Fetching: the settings the next frames are made of are asked for (with
//     the rest of the catalogue behind them, only GETINITEXT goes out);
//   CheckingUpdate: at the first connection, the update check runs;
//   then RECONNECT (periodic reconnection, done), or the optional
//     registration and GETSERVERVERSION (AwaitingVersion);
//   VersionAccepted(): GETCALLLIST and GETKLINIKNAMN (done).
// The settings reloaded at each connection are reported once they are
// answered (settingsReloaded), which never holds the handshake up.
class Handshake : public QObject {
    Q_OBJECT
public:
    enum class Step { Idle, Fetching, CheckingUpdate, AwaitingVersion, Done };

    struct Start {
        bool reconnect = false;      // periodic reconnection: RECONNECT only
        bool checkForUpdate = false; // first connection after start or a save
        bool registerauto = false;   // AUTOREGISTER=1
        QString callList;            // CALLLIST
    };

    // Sends one frame on the connection of this handshake.
    using Send = std::function<void(const QString& command, const QStringList& fields)>;

    Handshake(SettingsStore& settings, ClientIdentity& identity, Send send, QObject* parent = nullptr);

    void setUpdateCheck(UpdateCheck check) { m_update = std::move(check); }

    // A connection is made: the handshake starts over for it; whatever an
    // earlier one was waiting for no longer counts.
    void Begin(const Start& start);
    // The connection is gone or replaced: nothing more is sent.
    void Abandon();
    // The server's version was accepted.
    void VersionAccepted();

    Step step() const { return m_step; }

    // The settings read from the server at every connection, in the order
    // they are asked for: those the handshake's own frames need first.
    static QList<SettingKey> FrameSettings();
    static QList<SettingKey> ReloadedSettings();
    static QList<SettingKey> OtherSettings();
    // Asked after the call list and the clinic name.
    static QList<SettingKey> LaterSettings();

Q_SIGNALS:
    void stepChanged(tesk::Handshake::Step step);
    // RECONNECT has been sent: the connection is up again.
    void reannounced();
    // The update check started a newer build; this program is to end.
    void newBuildStarted();
    // The settings reloaded at each connection have their answers.
    void settingsReloaded();

private:
    void SetStep(Step step);
    void AfterFrameSettings(quint64 round);
    void AfterUpdateCheck(bool restartStarted);

    SettingsStore& m_settings;
    ClientIdentity& m_identity;
    Send m_send;
    UpdateCheck m_update;
    Start m_start;
    Step m_step = Step::Idle;
    quint64 m_round = 0; // increases with every Begin and Abandon
};

} // namespace tesk
