#pragma once

#include "common/BoardSettings.h"
#include "display/connection/ReloadedSettings.h"

class QTimer;

namespace tesk {

class SettingsStore;
class SpeechService;

// The board's settings as the window reads them at start, before any
// connection: Showing/AlwaysShowAll, written "1" when missing and on only
// when exactly "1"; TESK/ShowMode (0); TESK/ShowFontName ("Tahoma").
// FPaintEffect starts on.
BoardSettings ReadStartBoardSettings(SettingsStore& settings);

// SayTimer from TESK/RepeatSayInfoTimer (minutes, default 5) and
// TESK/RepeatSayInfo (default on).
void SetUpSayTimer(QTimer& sayTimer, SettingsStore& settings);

// The speech engine at the first activation and whenever the settings are
// read again: the voice, and a synthesiser started right after the caller
// returns when speech is on.
void StartSpeech(SpeechService& speech, const SpeechSettings& settings);

} // namespace tesk
