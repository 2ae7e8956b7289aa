#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QString>

#include "common/ServerSettingsCopy.h"

#include <functional>

namespace tesk {

class RegistryStore;

// The layered settings store: user layer, machine layer, then the call
// server's copies (client-specific, then shared). A read takes the first
// layer with a non-blank value and yields "ERROR" when none has one; a write
// goes to every layer.
//
// No read waits. The server layer is the ServerSettingsCopy of the active
// main connection: a read takes what it last heard from the server and asks
// the server again in the background, so a value changed centrally is used
// from the next read after its answer. A key never asked before reads as
// missing until its answer comes; callers that must not go on without it
// (the handshake, a dialog page) Prefetch it and wait with WhenSettled.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    using MachineNameFn = std::function<QString()>;

    SettingsStore(RegistryStore& registry, MachineNameFn machineName, QObject* parent = nullptr);
    ~SettingsStore() override;

    // Registry sub-key of this installation, ending in "\" (from the
    // installation paths); set before any read or write.
    void setSettingsSubKey(const QString& subKey);
    QString settingsSubKey() const;

    // Set by the main connection at every successful connection; the server
    // layer is used only while it is set and connected. Each call starts a
    // new copy of the server's settings for that connection (seeded with
    // what the last one learnt when it is the same server).
    void SetActiveClientSocket(QAbstractSocket* socket);
    QAbstractSocket* ActiveClientSocket() const;

    // How long one server request may go unanswered (5000 ms).
    void setReplyTimeout(int ms);
    int replyTimeout() const;
    // The clock the server copies measure that on (a steady one unless set);
    // for the next connection's copy.
    void setClock(ServerSettingsCopy::Clock clock);

    QString GetIniText(const QString& section, const QString& key);
    QString GetIniTextDef(const QString& section, const QString& key, const QString& defaultValue);
    QString GetServerIniText(const QString& section, const QString& key);
    QString GetServerIniTextDef(const QString& section, const QString& key, const QString& defaultValue);
    void SetIniText(const QString& section, const QString& key, const QString& value);

    // Whether a local layer (the user's, then the machine's) holds the value
    // blank before any layer holds it otherwise. The layered read passes
    // such a value over to the next layer; a caller to whom an empty value
    // says something of its own (off, as an earlier build stored it) asks
    // here first. Never asks the server.
    bool IsBlankLocally(const QString& section, const QString& key);

    // Typed readers used all over the program.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue);
    int ReadInt(const QString& section, const QString& key, int defaultValue);

    // Asks the server for a key now, unless the registry has it (serverOnly:
    // asked whatever the registry holds). Nothing while disconnected.
    void Prefetch(const SettingKey& key, bool serverOnly = false);
    // `done` runs once none of `keys` is being asked of the server any more
    // (answered, timed out or connection lost); queued, never from inside
    // the call. Nothing runs once `context` is gone.
    void WhenSettled(const QList<SettingKey>& keys, QObject* context, std::function<void()> done);

    // The keys that reads asked of the server between the two calls, in
    // order and without repeats (a page load collects what it waits for).
    void BeginReadLog();
    QList<SettingKey> EndReadLog();
    // Reads between the two calls take what the server copy holds and ask
    // it nothing: a page filled again with the answers its first fill asked
    // for does not ask for them a second time.
    void BeginKnownReads();
    void EndKnownReads();

    // The dispatcher hands every RETINITEXT value here.
    void ReceiveIniReply(const QString& value);

    RegistryStore& registry() const;

    // The name under which the server files this machine's settings (the
    // function given at construction, or the platform's machine name).
    QString MachineName() const;

    // Whether server answers are still owed on the active connection.
    bool IsWaitingForServer() const;
    // The copy of the active connection; none before the first connection.
    ServerSettingsCopy* serverCopy() const;

Q_SIGNALS:
    // Every RETINITEXT value handed in, whether a request was owed it or not.
    void iniReplyReceived(const QString& value);

private:
    bool ServerConnected() const;
    // The server layer's value (trimmed, may be blank) and a background ask.
    QString ServerValue(const QString& section, const QString& key);

    struct Private;
    Private* d;
};

} // namespace tesk
