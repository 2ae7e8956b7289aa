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

// What the handshake needs of the update check: the settings it reads, a
// way to start it that reports its end once (true: a newer build was
// started), and a way to hear when a check begun by someone else is over.
struct UpdateCheck {
    struct Read {
        SettingKey key;
        bool serverOnly = false;
    };
    using Finished = std::function<void(bool restartStarted)>;
    std::function<QList<Read>()> settingsRead;
    // False, and nothing reported, when a check is running already.
    std::function<bool(Finished finished)> start;
    // `then` runs once, after the running check has ended. None: a check
    // never refuses to start.
    std::function<void(std::function<void()> then)> whenOver;
};

// The program's update client as the handshake's update check.
UpdateCheck UpdateCheckOf(UpdateClient& client);

// The steps from "connected" to "calls flowing" on one connection, as a
// state machine driven by the settings answers, the update check's end and
// the version answer. Nothing in it waits:
//   Fetching: the settings the next frames are made of are asked for (with
//     the rest of the catalogue behind them, only GETINITEXT goes out);
//   CheckingUpdate: while a check is owed (the first connection, or the
//     server settings saved), the update check runs; one still running for
//     an earlier connection is waited for, and then this one's runs, so the
//     check owed is never lost;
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
        bool registerauto = false;   // AUTOREGISTER=1 with a NAME that can be sent
        QString callList;            // CALLLIST
    };

    // Sends one frame on the connection of this handshake.
    using Send = std::function<void(const QString& command, const QStringList& fields)>;

    Handshake(SettingsStore& settings, ClientIdentity& identity, Send send, QObject* parent = nullptr);

    void setUpdateCheck(UpdateCheck check) { m_update = std::move(check); }
    bool hasUpdateCheck() const { return static_cast<bool>(m_update.start); }

    // Whether an update check is owed: true at program start, set again when
    // the server settings are saved, cleared only once a check has started.
    bool UpdateCheckPending() const { return m_updateCheckPending; }
    void setUpdateCheckPending(bool value) { m_updateCheckPending = value; }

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
    // Every setting this connection fetched from the server's copies has
    // settled (answered, timed out or lost): whatever reads them may apply
    // them now. Once per connection, after the calls are flowing.
    void serverSettingsSettled();

private:
    void SetStep(Step step);
    void AfterFrameSettings(quint64 round);
    void RunUpdateCheck(quint64 round);
    void AfterUpdateCheck(bool restartStarted);
    void WhenAllSettled(const QList<SettingKey>& keys);

    SettingsStore& m_settings;
    ClientIdentity& m_identity;
    Send m_send;
    UpdateCheck m_update;
    Start m_start;
    Step m_step = Step::Idle;
    quint64 m_round = 0; // increases with every Begin and Abandon
    bool m_updateCheckPending = true;
    bool m_checkThisRound = false;
};

} // namespace tesk
