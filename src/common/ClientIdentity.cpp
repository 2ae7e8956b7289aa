/*
 * Reads the client's NAME=value start parameters and derives the name it presents to the call
 * server. The constructor checks NAME, PLACE, SERVERNAME and SERVERPORT once, in both upper-case
 * and as-given form. Any value that fails is recorded as refused, and GetParamValue then reports
 * it as absent. The client name comes from the settings store, either built from the machine name
 * and client type or taken from the stored ClientName.
 */
#include "common/ClientIdentity.h"

#include "common/SettingsStore.h"
#include "common/LogCategories.h"
#include "protocol/TextHelpers.h"
#include "protocol/Framing.h"

#include <QLocale>

namespace tesk {

ClientIdentity::ClientIdentity(SettingsStore& settings, QStringList arguments)
    : m_settings(settings)
    , m_arguments(std::move(arguments))
{
    for (const QString& name : {QStringLiteral("NAME"), QStringLiteral("PLACE"), QStringLiteral("SERVERNAME"),
                                QStringLiteral("SERVERPORT")}) {
        // Either way of reading it must fit.
        QString value = RawParamValue(name, true);
        // Only when the upper-case reading fits is the as-given reading checked. A value that
        // fails either way is refused, and the log shows the reading that failed.
        if (FitsOneField(value))
            value = RawParamValue(name, false);
        if (FitsOneField(value))
            continue;
        m_refused << name;
        qCWarning(lcSettings).noquote().nospace()
            << "The start parameter " << name << "=" << value << " is ignored: a value with \":\" or \"\u00A4\" "
            << "or a character outside Windows-1252 cannot be sent to the server whole.";
    }
}

const QStringList& ClientIdentity::ClientTypeNames()
{
    static const QStringList names = {QStringLiteral("Call"), QStringLiteral("Show"), QStringLiteral("Admin"),
                                      QStringLiteral("Hardware")};
    return names;
}

QString ClientIdentity::ClientTypeCode() const
{
    return QString::number(static_cast<int>(ClientType));
}

QString ClientIdentity::GetMachineName() const
{
    // The same name the settings store files this machine's settings under.
    return m_settings.MachineName();
}

QString ClientIdentity::GetClientName() const
{
    const QString use = m_settings.GetIniTextDef(QStringLiteral("TESK"), QStringLiteral("ClientNameUseDefault"),
                                                 QStringLiteral("1"));
    // With the default "1", a machine named PC7 and the type ctCall, this gives "PC7_Call". An
    // index outside the four names would give an empty suffix, leaving just "PC7_".
    if (use == QLatin1String("1"))
        return GetMachineName() + QLatin1Char('_') + ClientTypeNames().value(static_cast<int>(ClientType));
    return m_settings.GetIniTextDef(QStringLiteral("TESK"), QStringLiteral("ClientName"), QString());
}

QString ClientIdentity::GetParamValue(const QString& name, bool upperCase) const
{
    // A refused parameter reads as empty, just as if it had not been given.
    if (IsParamRefused(name))
        return {};
    return RawParamValue(name, upperCase);
}

bool ClientIdentity::IsParamRefused(const QString& name) const
{
    return m_refused.contains(name, Qt::CaseInsensitive);
}

QString ClientIdentity::RawParamValue(const QString& name, bool upperCase) const
{
    const QLocale locale;
    // With upperCase false, both the name and the argument's head must match exactly, letter case
    // included.
    QString prefix = name + QLatin1Char('=');
    if (upperCase)
        prefix = locale.toUpper(prefix);
    QString value;
    // The first argument that matches wins. For "name=  Kiosk " with upperCase true, the heads
    // "NAME=" match, the value is trimmed to "Kiosk", and "KIOSK" is returned.
    for (const QString& argument : m_arguments) {
        QString head = argument.left(prefix.size());
        if (upperCase)
            head = locale.toUpper(head);
        if (head == prefix) {
            value = TrimBlank(argument.mid(prefix.size()));
            break;
        }
    }
    return upperCase ? locale.toUpper(value) : value;
}

} // namespace tesk
