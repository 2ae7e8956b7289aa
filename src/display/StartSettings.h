#pragma once

#include "common/BoardSettings.h"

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

// The speech engine at the first activation: the voice of
// Text2Speech/VoiceSAPI5.1, and a synthesiser started right after the
// caller returns when Text2Speech/UseSAPI5 is exactly "1".
void StartSpeech(SpeechService& speech, SettingsStore& settings);

} // namespace tesk
