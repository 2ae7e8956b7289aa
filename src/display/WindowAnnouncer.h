#pragma once

#include "display/announcer/Announcer.h"

#include <functional>
#include <memory>

class QTimer;

namespace tesk {

class SpeechService;
class TfrmTeskShowMain;

// The real announcer of the main window: its balloon, sound, speech and
// window effects. `playSound` empty: the desktop's sound theme; `now`
// empty: the system clock.
std::unique_ptr<Announcer> CreateWindowAnnouncer(TfrmTeskShowMain& window, CallListModel& model,
                                                 SettingsStore& settings, QTimer& sayTimer, SpeechService& speech,
                                                 std::function<void(const QString& alias)> playSound,
                                                 std::function<TDateTime()> now);

} // namespace tesk
