/*
 * Answers settings reads from three places in turn: the per-user registry layer, the per-machine
 * layer, then the call server's values held by a ServerSettingsCopy bound to the active socket. A
 * server value that is blank or out of reach reads as "ERROR", which the Def readers swap for the
 * caller's default. Writes go to both registry layers and, while connected, to the server's
 * machine-specific and shared copies. Each new connection needs SetActiveClientSocket, which
 * replaces the copy.
 */
#include "common/SettingsStore.h"

#include "common/LogCategories.h"
#include "common/RegistryLayout.h"
#include "common/RegistryStore.h"
#include "protocol/TextHelpers.h"
#include "platform/MachineName.h"
#include "protocol/Codepage.h"
#include "protocol/Commands.h"
#include "protocol/Framing.h"

#include <QHostAddress>

#include <memory>

namespace tesk {

namespace {

// GetServerIniText returns this for a blank or unreachable server value; the Def readers compare
// trimmed text with it, so a stored value that is itself "ERROR" also gives the default.
const QString ErrorValue = QStringLiteral("ERROR");

// The host and port a copy was built for; a new socket to the same pair inherits that copy's
// answers.
struct Peer {
    QString host;
    quint16 port = 0;
    bool operator==(const Peer&) const = default;
};

Peer PeerOf(const QAbstractSocket& socket)
{
    QString host = socket.peerName();
    if (host.isEmpty())
        host = socket.peerAddress().toString();
    return {host, socket.peerPort()};
}

} // namespace

// The state behind d. An empty clock lets each copy use its own steady clock; readLog holds the
// distinct keys ServerValue is asked while logging is on; knownOnly makes ServerValue take known
// values without asking again.
struct SettingsStore::Private {
    RegistryStore& registry;
    MachineNameFn machineName;
    QString subKey;
    QPointer<QAbstractSocket> socket;
    int replyTimeout = 5000;
    std::unique_ptr<ServerSettingsCopy> copy;
    Peer copyPeer;
    ServerSettingsCopy::Clock clock;
    bool logging = false;
    bool knownOnly = false;
    QList<SettingKey> readLog;

    Private(RegistryStore& r, MachineNameFn fn)
        : registry(r)
        , machineName(std::move(fn))
    {
    }
};

SettingsStore::SettingsStore(RegistryStore& registry, MachineNameFn machineName, QObject* parent)
    : QObject(parent)
    , d(new Private(registry, std::move(machineName)))
{
}

SettingsStore::~SettingsStore()
{
    delete d;
}

void SettingsStore::setSettingsSubKey(const QString& subKey)
{
    d->subKey = subKey;
}

QString SettingsStore::settingsSubKey() const
{
    return d->subKey;
}

void SettingsStore::SetActiveClientSocket(QAbstractSocket* socket)
{
    d->socket = socket;
    // A null socket leaves the old copy in place, but ServerConnected then reports false, so no
    // read, prefetch or write reaches the server.
    if (!socket)
        return;
    // Answers owed on an earlier connection never come on this one: a fresh
    // copy starts counting from nothing. What the same server said before is
    // still the best guess until it answers again.
    QHash<SettingKey, QString> known;
    const Peer peer = PeerOf(*socket);
    // Answers are carried over only from the same host and port; another server's answers are no
    // guess for this one.
    if (d->copy && d->copyPeer == peer)
        known = d->copy->values();
    // The old copy is released before it is dropped: its pending keys settle and its waiters are
    // queued to their contexts, so nobody waits on answers this connection cannot bring.
    if (auto old = std::move(d->copy))
        old->release();
    // The copy takes the machine name, timeout and clock as they are now; a later setClock reaches
    // only the next copy.
    d->copy = std::make_unique<ServerSettingsCopy>(*socket, MachineName(), d->replyTimeout, d->clock);
    d->copy->seed(known);
    d->copyPeer = peer;
}

QAbstractSocket* SettingsStore::ActiveClientSocket() const
{
    return d->socket.data();
}

void SettingsStore::setReplyTimeout(int ms)
{
    // Negative values become 0; a live copy gets the new limit at once and rearms its timer from
    // it.
    d->replyTimeout = qMax(0, ms);
    if (d->copy)
        d->copy->setReplyTimeout(d->replyTimeout);
}

int SettingsStore::replyTimeout() const
{
    return d->replyTimeout;
}

void SettingsStore::setClock(ServerSettingsCopy::Clock clock)
{
    d->clock = std::move(clock);
}

RegistryStore& SettingsStore::registry() const
{
    return d->registry;
}

QString SettingsStore::MachineName() const
{
    return d->machineName ? d->machineName() : tesk::GetMachineName();
}

bool SettingsStore::IsWaitingForServer() const
{
    // The count includes requests given up at the limit, since their late answers are still owed.
    return d->copy && ServerConnected() && d->copy->owedAnswers() > 0;
}

ServerSettingsCopy* SettingsStore::serverCopy() const
{
    return d->copy.get();
}

bool SettingsStore::ServerConnected() const
{
    return d->socket && d->socket->state() == QAbstractSocket::ConnectedState && d->copy;
}

QString SettingsStore::ServerValue(const QString& section, const QString& key)
{
    if (!ServerConnected())
        return {};
    // Keys are logged once each, in first-read order; during known reads, read() is told not to
    // ask, so the caller gets what the copy holds and no request goes out.
    const SettingKey k{section, key};
    if (d->logging && !d->readLog.contains(k))
        d->readLog.append(k);
    // Asked again for the next read; this one takes what is known now.
    return d->copy->read(k, !d->knownOnly).value_or(QString());
}

QString SettingsStore::GetIniText(const QString& section, const QString& key)
{
    // The machine layer is read only when the user value is blank, and the server only when both
    // are; a registry value comes back untrimmed, a server one trimmed or as "ERROR".
    const QString path = SettingsKeyPath(d->subKey, section);
    QString result = d->registry.RegReadString(RegistryRoot::CurrentUser, path, key);
    if (IsBlank(result))
        result = d->registry.RegReadString(RegistryRoot::LocalMachine, path, key);
    if (!IsBlank(result))
        return result; // registry values are returned as stored
    return GetServerIniText(section, key);
}

// Whether a value stored blank keeps this key from the server: the first layer that holds the
// value decides. For example, a user layer without it and a machine layer storing it blank give
// true, while a non-blank value in either layer, or none in both, gives false.
bool SettingsStore::IsBlankLocally(const QString& section, const QString& key)
{
    const QString path = SettingsKeyPath(d->subKey, section);
    for (const RegistryRoot root : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine}) {
        if (!IsBlank(d->registry.RegReadString(root, path, key)))
            return false;
        if (d->registry.RegValueExists(root, path, key))
            return true;
    }
    return false;
}

QString SettingsStore::GetIniTextDef(const QString& section, const QString& key, const QString& defaultValue)
{
    const QString result = GetIniText(section, key);
    return TrimBlank(result) == ErrorValue ? defaultValue : result;
}

QString SettingsStore::GetServerIniText(const QString& section, const QString& key)
{
    // While not connected, ServerValue returns empty text, so this gives "ERROR" and
    // GetServerIniTextDef gives the default.
    const QString result = TrimBlank(ServerValue(section, key));
    return IsBlank(result) ? ErrorValue : result;
}

QString SettingsStore::GetServerIniTextDef(const QString& section, const QString& key, const QString& defaultValue)
{
    const QString result = GetServerIniText(section, key);
    return TrimBlank(result) == ErrorValue ? defaultValue : result;
}

void SettingsStore::Prefetch(const SettingKey& key, bool serverOnly)
{
    if (!ServerConnected())
        return;
    // Keys that GetIniText would find in the registry are not asked for; serverOnly skips that
    // check for keys read through GetServerIniText.
    if (!serverOnly) {
        const QString path = SettingsKeyPath(d->subKey, key.section);
        if (!IsBlank(d->registry.RegReadString(RegistryRoot::CurrentUser, path, key.key))
            || !IsBlank(d->registry.RegReadString(RegistryRoot::LocalMachine, path, key.key)))
            return; // a read never gets as far as the server
    }
    d->copy->request(key);
}

void SettingsStore::WhenSettled(const QList<SettingKey>& keys, QObject* context, std::function<void()> done)
{
    if (d->copy && ServerConnected()) {
        d->copy->whenSettled(keys, context, std::move(done));
        return;
    }
    // With no live copy nothing can be pending, so done is queued at once, on this store when no
    // context is given.
    QMetaObject::invokeMethod(
        context ? context : this, [done = std::move(done)] { done(); }, Qt::QueuedConnection);
}

void SettingsStore::BeginReadLog()
{
    d->logging = true;
    d->readLog.clear();
}

QList<SettingKey> SettingsStore::EndReadLog()
{
    d->logging = false;
    return std::exchange(d->readLog, {});
}

void SettingsStore::BeginKnownReads()
{
    d->knownOnly = true;
}

void SettingsStore::EndKnownReads()
{
    d->knownOnly = false;
}

void SettingsStore::SetIniText(const QString& section, const QString& key, const QString& value)
{
    const QString path = SettingsKeyPath(d->subKey, section);
    const bool user = d->registry.RegWriteString(RegistryRoot::CurrentUser, path, key, value);
    const bool machine = d->registry.RegWriteString(RegistryRoot::LocalMachine, path, key, value);
    // The mark is rewritten only when its reason changes: on a kiosk every
    // write would otherwise rewrite the user file a second time.
    if (!machine && user) {
        const QString reason = d->registry.LastRegistryError;
        if (d->registry.RegReadString(RegistryRoot::CurrentUser, MachineWriteFailureKey(),
                                      MachineWriteFailureValueName())
            != reason)
            d->registry.RegWriteString(RegistryRoot::CurrentUser, MachineWriteFailureKey(),
                                       MachineWriteFailureValueName(), reason);
        // Reading and writing the mark may leave another reason in LastRegistryError; putting the
        // machine layer's reason back keeps it for the warning below.
        d->registry.LastRegistryError = reason;
    }
    // Keys only: a value may be anything a clinic types.
    if (user && machine)
        qCInfo(lcSettings).noquote() << "stored" << section + QLatin1Char('/') + key;
    else
        qCWarning(lcSettings).noquote() << "could not store" << section + QLatin1Char('/') + key
                                        << (user ? "in the machine layer:" : "in the user layer:")
                                        << d->registry.LastRegistryError;

    if (ServerConnected() && !FitsOneField(value)) {
        // The server would keep the value up to its first ":" (or a "?" for
        // a character the wire cannot carry), and every display that falls
        // back to its copies would show text nobody typed: its copies keep
        // their previous value instead.
        qCWarning(lcSettings).noquote() << "not sent to the server, the wire cannot carry the value whole:"
                                        << section + QLatin1Char('/') + key;
    } else if (ServerConnected()) {
        // Both copies always go together: every write also replaces the
        // shared copy that new clients start from.
        const QString specific =
            ComposeFrame(cmd::SETINITEXT, {MachineName() + QLatin1Char('\\') + section, key, value});
        // The specific frame is addressed to MachineName\section and the shared one to the bare
        // section; the specific one is written first.
        const QString shared = ComposeFrame(cmd::SETINITEXT, {section, key, value});
        d->socket->write(ToAnsi(specific));
        d->socket->write(ToAnsi(shared));
    }
}

bool SettingsStore::ReadBool(const QString& section, const QString& key, bool defaultValue)
{
    // When no layer and no server answer holds the value, GetIniText hands the parser "ERROR", not
    // empty text.
    return tesk::ReadBool(GetIniText(section, key), defaultValue);
}

int SettingsStore::ReadInt(const QString& section, const QString& key, int defaultValue)
{
    return tesk::ReadInt(GetIniText(section, key), defaultValue);
}

void SettingsStore::ReceiveIniReply(const QString& value)
{
    // The copy matches the reply before iniReplyReceived goes out; with no copy only the signal is
    // sent.
    if (d->copy)
        d->copy->ReceiveReply(value);
    Q_EMIT iniReplyReceived(value);
}

} // namespace tesk
