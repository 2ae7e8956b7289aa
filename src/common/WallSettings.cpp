/*
 * Reads the wall-screen settings from section TESK through SettingsStore, each falling back to the
 * value a default-constructed WallSettings holds. It also lists the same keys so they can be
 * fetched before the read. Night times go through ReadNightTime, which maps a locally blank value
 * to NightOffSetting.
 */
#include "common/WallSettings.h"

#include "common/NightMode.h"
#include "common/SettingsStore.h"

namespace tesk {

QString ReadNightTime(SettingsStore& settings, const QString& key, const QString& defaultValue)
{
    const QString section = QStringLiteral("TESK");
    // A blank in this machine's own layers means off, and it is caught here before GetIniTextDef.
    // Without this check, the layered read would pass over the blank and take the shared copy's
    // times.
    if (settings.IsBlankLocally(section, key))
        return NightOffSetting;
    return settings.GetIniTextDef(section, key, defaultValue);
}

WallSettings ReadWallSettings(SettingsStore& settings)
{
    const QString tesk = QStringLiteral("TESK");
    // The defaults come from the struct's member initialisers, so changing an initialiser changes
    // the default read here too.
    const WallSettings defaults;
    WallSettings w;
    w.ShowWaitingTime = settings.ReadBool(tesk, QStringLiteral("ShowWaitingTime"), defaults.ShowWaitingTime);
    w.EscalateAfterMinutes =
        settings.ReadInt(tesk, QStringLiteral("EscalateAfterMinutes"), defaults.EscalateAfterMinutes);
    w.NightFrom = ReadNightTime(settings, QStringLiteral("NightFrom"), defaults.NightFrom);
    w.NightTo = ReadNightTime(settings, QStringLiteral("NightTo"), defaults.NightTo);
    w.NightBrightness = settings.ReadInt(tesk, QStringLiteral("NightBrightness"), defaults.NightBrightness);
    w.NightVolume = settings.ReadInt(tesk, QStringLiteral("NightVolume"), defaults.NightVolume);
    w.FillBoard = settings.ReadBool(tesk, QStringLiteral("FillBoard"), defaults.FillBoard);
    return w;
}

QList<SettingKey> WallSettingKeys()
{
    QList<SettingKey> keys;
    // These must be the keys ReadWallSettings reads. A key read there but missing here is not
    // fetched ahead of the read.
    for (const char* key : {"ShowWaitingTime", "EscalateAfterMinutes", "NightFrom", "NightTo", "NightBrightness",
                            "NightVolume", "FillBoard"})
        keys.append({QStringLiteral("TESK"), QString::fromLatin1(key)});
    return keys;
}

} // namespace tesk
