/*
 * Turns the NAME=value start parameters of the client identity into a StartParameters value, then
 * writes them into this client's registration data and the stored settings. Read fills the fields
 * that Apply later uses.
 */
#include "common/StartParameters.h"

#include "common/ClientIdentity.h"
#include "common/LogCategories.h"
#include "common/SettingsStore.h"
#include "protocol/TextHelpers.h"

namespace tesk {

StartParameters StartParameters::Read(const ClientIdentity& identity)
{
    auto param = [&identity](const char* name) { return identity.GetParamValue(QString::fromLatin1(name), true); };
    StartParameters p;
    p.Name = param("NAME");
    p.Place = param("PLACE");
    // A missing COLOR, or one that is not an integer, becomes 0 through ReadInt's default.
    p.Color = ReadInt(param("COLOR"), 0);
    // Only the exact text "1" turns automatic registration on.
    p.registerauto = param("AUTOREGISTER") == QLatin1String("1");
    for (const QString& refusable : {QStringLiteral("NAME"), QStringLiteral("PLACE")}) {
        // Once the flag is off, later parameters are not checked, so the warning names only the
        // first refused one.
        if (p.registerauto && identity.IsParamRefused(refusable)) {
            qCWarning(lcSettings).noquote() << "AUTOREGISTER=1 is ignored: its" << refusable
                                            << "cannot be sent to the server";
            p.registerauto = false;
        }
    }
    p.paramcalllista = param("CALLLIST");
    p.ServerName = param("SERVERNAME");
    p.ServerPort = param("SERVERPORT");
    return p;
}

void StartParameters::Apply(ClientIdentity& identity, SettingsStore& settings) const
{
    TTESKClientData& own = identity.OwnClientData;
    own.Lopnr = -1;
    own.Name = Name;
    own.FriendlyName = Place;
    own.Color = TColor(Color);
    if (registerauto) {
        // SetIniText writes to every settings layer, so ClientNameUseDefault=0 and the NAME value
        // are stored in all of them.
        settings.SetIniText(QStringLiteral("TESK"), QStringLiteral("ClientNameUseDefault"), QStringLiteral("0"));
        settings.SetIniText(QStringLiteral("TESK"), QStringLiteral("ClientName"), Name);
    }
    // An empty value means the parameter was not given, and the stored server setting is left as
    // it is.
    if (!ServerName.isEmpty())
        settings.SetIniText(QStringLiteral("ServerSettings"), QStringLiteral("ServerName"), ServerName);
    if (!ServerPort.isEmpty())
        settings.SetIniText(QStringLiteral("ServerSettings"), QStringLiteral("ServerPort"), ServerPort);
}

} // namespace tesk
