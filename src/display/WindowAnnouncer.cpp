/*
 * Assembles an Announcer for the real main window: WindowEffects wraps the window, say forwards
 * requests to the speech service, and the model, settings and timer go in as raw pointers. The
 * window, speech service and those objects must therefore outlive the returned announcer.
 */
#include "display/WindowAnnouncer.h"

#include "display/WindowEffects.h"
#include "platform/SoundEvents.h"
#include "speech/SpeechEngine.h"

namespace tesk {

std::unique_ptr<Announcer> CreateWindowAnnouncer(TfrmTeskShowMain& window, CallListModel& model,
                                                 SettingsStore& settings, QTimer& sayTimer, SpeechService& speech,
                                                 std::function<void(const QString& alias)> playSound,
                                                 std::function<TDateTime()> now)
{
    if (!playSound) {
        // A shared_ptr keeps the lambda copyable, as std::function needs, and keeps SoundEvents
        // alive while any copy of the callback exists.
        auto sound = std::make_shared<SoundEvents>();
        playSound = [sound](const QString& alias) { sound->play(alias); };
    }
    Announcer::Services a;
    a.model = &model;
    a.settings = &settings;
    a.window = std::make_unique<WindowEffects>(window);
    a.sayTimer = &sayTimer;
    a.say = [&speech](SpeechRequest request) { speech.say(std::move(request)); };
    a.playSound = std::move(playSound);
    a.now = std::move(now);
    return std::make_unique<Announcer>(std::move(a));
}

} // namespace tesk
