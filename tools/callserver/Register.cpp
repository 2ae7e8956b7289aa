/*
 * Holds the simulated server's state in memory: resources with their waiting callers, per-client
 * stations, registered clients and a settings store. Resources live in a list searched linearly by
 * number. Callers are identified by lopnr values taken from a register-wide counter, so
 * confirmCall and clearCall need both the resource number and the lopnr. Clients, stations and
 * settings are keyed by clientKey or settingKey. Each of these maps stops accepting new keys at
 * its Max constant, while existing keys can still be updated. findResource, registerClient and
 * findClient return pointers into these containers.
 */
#include "Register.h"

#include "protocol/TextHelpers.h"

#include <algorithm>

namespace tesk::sim {

// Linear search in which the first resource with the number wins; putResource keeps numbers
// unique.
SimResource* Register::findResource(int number)
{
    for (SimResource& r : m_resources) {
        if (r.number == number)
            return &r;
    }
    return nullptr;
}

const SimResource* Register::findResource(int number) const
{
    // The const overload reuses the non-const search and hands the result back as const.
    return const_cast<Register*>(this)->findResource(number);
}

// Upsert: an existing number keeps its callers, and only its name, colour and active flag change.
void Register::putResource(int number, const QString& name, TColor colour, bool active)
{
    if (SimResource* existing = findResource(number)) {
        existing->name = name;
        existing->colour = colour;
        existing->active = active;
        return;
    }
    SimResource r;
    r.number = number;
    r.name = name;
    r.colour = colour;
    r.active = active;
    m_resources.push_back(std::move(r));
}

// Reads lines of the form number;name;colour;flag. Lines that are blank or start with # are
// skipped. A line without a positive number or without a name is skipped with a warning carrying
// its 1-based line number. The result counts applied lines, so a number repeated on two lines
// counts twice while the later line wins.
int Register::loadSeed(const QString& text, QStringList* warnings)
{
    int count = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = TrimBlank(lines.at(i));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(';'));
        bool numberOk = false;
        const int number = TrimBlank(parts.value(0)).toInt(&numberOk);
        const QString name = TrimBlank(parts.value(1));
        if (!numberOk || number <= 0 || name.isEmpty()) {
            if (warnings)
                warnings->append(QStringLiteral("rad %1: \"%2\" är inte \"nummer;namn;färg;T/F\"").arg(i + 1).arg(line));
            continue;
        }
        bool colourOk = false;
        const qint64 colour = TrimBlank(parts.value(2)).toLongLong(&colourOk);
        // Upper-cased, so both f and F mean inactive.
        const QString flag = TrimBlank(parts.value(3)).toUpper();
        // A colour that does not parse or falls outside 0..0xFFFFFF becomes 0xFFFFFF. Any flag
        // other than F, including a missing one, leaves the resource active; e.g. "3;Name;abc"
        // gives colour 0xFFFFFF and an active resource.
        putResource(number, name, colourOk && colour >= 0 && colour <= 0xFFFFFF ? TColor(colour) : 0xFFFFFF,
                    flag != QLatin1String("F"));
        ++count;
    }
    return count;
}

void Register::loadDefaultResources()
{
    // Colours are 0x00BBGGRR: soft shades that keep black text readable.
    putResource(1, QStringLiteral("Dr. Åsa Lindqvist"), 0x008080FF, true);
    putResource(2, QStringLiteral("Sjuksköterska Björn Öberg"), 0x0080FF80, true);
    putResource(3, QStringLiteral("Dr. Erik Sjögren"), 0x00FFC080, true);
    putResource(4, QStringLiteral("Undersköterska Märta Ödlund"), 0x0080FFFF, true);
    putResource(5, QStringLiteral("Barnmorska Karin Åberg"), 0x00FF80FF, true);
    putResource(6, QStringLiteral("Fysioterapeut Lars Nyström"), 0x00C0C0C0, true);
    // Resource 7 is loaded inactive, so resourcesFor leaves it out and addCall rejects it.
    putResource(7, QStringLiteral("Kurator Eva Törnqvist"), 0x00A0D0FF, false);
}

// Returns the new caller's lopnr. It returns nothing when the resource is unknown or inactive,
// when the name is blank, or when the resource already holds MaxCallersPerResource callers. The
// stored name is trimmed.
std::optional<int> Register::addCall(int resource, const QString& callerName, TColor callerColour, const QDateTime& now)
{
    SimResource* r = findResource(resource);
    if (!r || !r->active || TrimBlank(callerName).isEmpty() || int(r->callers.size()) >= MaxCallersPerResource)
        return std::nullopt;
    SimCaller c;
    c.name = TrimBlank(callerName);
    c.lopnr = m_nextCallerLopnr++;
    c.callTime = now;
    c.colour = callerColour;
    r->callers.push_back(c);
    return c.lopnr;
}

// Marks a caller as coming, with a lopnr from a separate counter plus the confirming name and
// time. Confirming the same caller again replaces these with a fresh lopnr.
bool Register::confirmCall(int resource, int callerLopnr, const QString& byName, const QDateTime& now)
{
    SimResource* r = findResource(resource);
    if (!r)
        return false;
    for (SimCaller& c : r->callers) {
        if (c.lopnr == callerLopnr) {
            c.comingLopnr = m_nextComingLopnr++;
            c.comingName = byName;
            c.comingTime = now;
            return true;
        }
    }
    return false;
}

bool Register::clearCall(int resource, int callerLopnr)
{
    SimResource* r = findResource(resource);
    if (!r)
        return false;
    const auto it = std::find_if(r->callers.begin(), r->callers.end(),
                                 [&](const SimCaller& c) { return c.lopnr == callerLopnr; });
    if (it == r->callers.end())
        return false;
    r->callers.erase(it);
    return true;
}

// A caller counts as confirmed when its comingLopnr is above zero; the result is the total removed
// across all resources.
int Register::clearConfirmed()
{
    int removed = 0;
    for (SimResource& r : m_resources) {
        removed += int(std::erase_if(r.callers, [](const SimCaller& c) { return c.comingLopnr > 0; }));
    }
    return removed;
}

void Register::clearAllCalls()
{
    for (SimResource& r : m_resources)
        r.callers.clear();
}

int Register::callerCount() const
{
    int n = 0;
    for (const SimResource& r : m_resources)
        n += int(r.callers.size());
    return n;
}

// A client already in the map can always be updated, but a new one is ignored once MaxClients
// stations exist. Only the first MaxStationEntries pairs are kept, and they are then sorted by
// position, with stable_sort keeping the given order for equal positions; e.g. {(5,2),(3,1),(9,2)}
// gives numbers 3, 5, 9.
void Register::setStation(const QString& clientName, const QList<QPair<int, int>>& numbersWithPositions)
{
    const QString key = clientKey(clientName);
    if (!m_stations.contains(key) && m_stations.size() >= MaxClients)
        return;
    QList<QPair<int, int>> ordered = numbersWithPositions.mid(0, MaxStationEntries);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const QPair<int, int>& a, const QPair<int, int>& b) { return a.second < b.second; });
    QList<int> numbers;
    numbers.reserve(ordered.size());
    for (const auto& p : ordered)
        numbers.append(p.first);
    // An empty list is stored too, and resourcesFor treats it like having no station.
    m_stations.insert(key, numbers);
}

QList<int> Register::station(const QString& clientName) const
{
    return m_stations.value(clientKey(clientName));
}

// With a station, the result follows the station's order and skips unknown and inactive numbers. A
// station whose numbers are all gone yields an empty result rather than the fallback. Without a
// station, the result is every active resource in load order.
std::vector<const SimResource*> Register::resourcesFor(const QString& clientName) const
{
    std::vector<const SimResource*> result;
    const QList<int> chosen = station(clientName);
    if (!chosen.isEmpty()) {
        for (int number : chosen) {
            const SimResource* r = findResource(number);
            if (r && r->active)
                result.push_back(r);
        }
        return result;
    }
    for (const SimResource& r : m_resources) {
        if (r.active)
            result.push_back(&r);
    }
    return result;
}

// Returns nullptr only for a new name once MaxClients are registered. A known name keeps its
// number while its name, place and colour are overwritten, and new numbers come from a counter
// that only increases here.
const SimClient* Register::registerClient(const QString& name, const QString& place, TColor colour)
{
    const QString key = clientKey(name);
    auto it = m_clients.find(key);
    if (it == m_clients.end()) {
        if (m_clients.size() >= MaxClients)
            return nullptr;
        SimClient c;
        c.number = m_nextClientNumber++;
        it = m_clients.insert(key, c);
    }
    it->name = TrimBlank(name);
    it->place = place;
    it->colour = colour;
    return &it.value();
}

const SimClient* Register::findClient(const QString& name) const
{
    const auto it = m_clients.constFind(clientKey(name));
    return it == m_clients.constEnd() ? nullptr : &it.value();
}

// Leading backslashes are stripped from the scope, and scope and key are both case-folded and
// joined by a newline; so scope \Sec with key Key and scope sec with key KEY share one entry.
QString Register::settingKey(const QString& scope, const QString& key)
{
    QString s = TrimBlank(scope);
    while (s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    return s.toCaseFolded() + QLatin1Char('\n') + TrimBlank(key).toCaseFolded();
}

QString Register::setting(const QString& scope, const QString& key) const
{
    return m_settings.value(settingKey(scope, key));
}

bool Register::setSetting(const QString& scope, const QString& key, const QString& value)
{
    const QString k = settingKey(scope, key);
    // Returns false only when a new key would exceed MaxSettings; existing keys can always be
    // changed.
    if (!m_settings.contains(k) && m_settings.size() >= MaxSettings)
        return false;
    m_settings.insert(k, value);
    return true;
}

} // namespace tesk::sim
