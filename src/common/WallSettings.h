#pragma once

#include "common/SettingKey.h"

#include <QList>
#include <QString>

namespace tesk {

class SettingsStore;

// What makes the board a wall screen. Each defaults to off, so a board
// whose settings hold none of them looks as it always did.
struct WallSettings {
    bool ShowWaitingTime = false;  // TESK/ShowWaitingTime
    int EscalateAfterMinutes = 0;  // TESK/EscalateAfterMinutes; 0 off
    QString NightFrom;             // TESK/NightFrom "HH.MM" ("HH:MM" read too); "Av" off (empty too)
    QString NightTo;               // TESK/NightTo "HH.MM" ("HH:MM" read too); "Av" off (empty too)
    int NightBrightness = 40;      // TESK/NightBrightness, percent
    int NightVolume = 50;          // TESK/NightVolume, percent
    bool FillBoard = false;        // TESK/FillBoard: the boxes share the board, up to a quarter each

    bool operator==(const WallSettings&) const = default;
};

// Each read with its default (through the server's copies while
// connected, like the board's other settings).
WallSettings ReadWallSettings(SettingsStore& settings);

// The keys ReadWallSettings reads, for fetching them ahead of the read.
QList<SettingKey> WallSettingKeys();

// TESK/NightFrom or TESK/NightTo ("NightFrom", "NightTo"). Earlier builds
// stored off as an empty value, which a layered read passes over to the
// server's shared copy, and that holds the times the last display saved: an
// empty value in this machine's own layers reads as "Av".
QString ReadNightTime(SettingsStore& settings, const QString& key, const QString& defaultValue);

} // namespace tesk
