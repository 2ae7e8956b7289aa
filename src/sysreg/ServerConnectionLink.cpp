/*
 * Passes every SysRegConnection call on to the ServerConnection that the resolve function returns,
 * looking it up again on each call; the link keeps no state besides that function.
 */
#include "sysreg/ServerConnectionLink.h"

#include "display/connection/ServerConnection.h"

namespace tesk {

// Only stores `resolve` without calling it, so the link can exist before the connection it
// reaches.
ServerConnectionLink::ServerConnectionLink(std::function<ServerConnection&()> resolve, QObject* parent)
    : QObject(parent)
    , m_resolve(std::move(resolve))
{
}

// Each member goes through here, so the connection must be resolvable when any of them is first
// called.
ServerConnection& ServerConnectionLink::connection() const
{
    return m_resolve();
}

bool ServerConnectionLink::isConnected() const
{
    return connection().isConnected();
}

quint64 ServerConnectionLink::connectionSerial() const
{
    return connection().connectionSerial();
}

QString ServerConnectionLink::ServerVersion() const
{
    return connection().ServerVersion();
}

void ServerConnectionLink::clearServerVersion()
{
    connection().ClearServerVersion();
}

void ServerConnectionLink::setHasConnected(bool value)
{
    connection().setHasConnected(value);
}

void ServerConnectionLink::setUpdateCheckPending(bool value)
{
    connection().setUpdateCheckPending(value);
}

void ServerConnectionLink::CloseConnection()
{
    connection().CloseConnection();
}

void ServerConnectionLink::ServerSettingsSaving()
{
    connection().ServerSettingsSaving();
}

void ServerConnectionLink::ServerSettingsChanged()
{
    connection().ServerSettingsChanged();
}

// Reconnect is passed through to ConnectToServer unchanged.
void ServerConnectionLink::ServerReconnectProc(bool Reconnect)
{
    connection().ConnectToServer(Reconnect);
}

void ServerConnectionLink::SendFrame(const QString& command, const QStringList& fields)
{
    connection().SendFrame(command, fields);
}

} // namespace tesk
