#include "display/StartSettings.h"

#include "common/SettingsStore.h"
#include "speech/SpeechEngine.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace tesk {

BoardSettings ReadStartBoardSettings(SettingsStore& settings)
{
    const QString showing = QStringLiteral("Showing");
    const QString all = QStringLiteral("AlwaysShowAll");
    if (settings.GetIniText(showing, all) == QLatin1String("ERROR"))
        settings.SetIniText(showing, all, QStringLiteral("1"));
    BoardSettings board;
    board.ShowingAlwaysShowAll = settings.GetIniText(showing, all) == QLatin1String("1");
    board.TESKShowMode = settings.ReadInt(QStringLiteral("TESK"), QStringLiteral("ShowMode"), 0);
    board.TESKShowFontName =
        settings.GetIniTextDef(QStringLiteral("TESK"), QStringLiteral("ShowFontName"), QStringLiteral("Tahoma"));
    board.FPaintEffect = true;
    return board;
}

void SetUpSayTimer(QTimer& sayTimer, SettingsStore& settings)
{
    constexpr qint64 Minute = 60000;
    // At least a minute: a timer of no length fires without pause (and the
    // announcer restarts it whatever its interval); at most what a timer
    // holds, so a huge value does not wrap round.
    const qint64 minutes = std::max(1, settings.ReadInt(QStringLiteral("TESK"), QStringLiteral("RepeatSayInfoTimer"), 5));
    // Precise: a coarse timer of minutes may fire half a second early, which
    // would make the five-minute rule decide at random.
    sayTimer.setTimerType(Qt::PreciseTimer);
    sayTimer.setInterval(int(std::min<qint64>(minutes * Minute, std::numeric_limits<int>::max())));
    if (settings.ReadBool(QStringLiteral("TESK"), QStringLiteral("RepeatSayInfo"), true))
        sayTimer.start();
}

void StartSpeech(SpeechService& speech, const SpeechSettings& settings)
{
    speech.setVoiceName(settings.Voice);
    speech.MarkNotReady();
    // A synthesiser may take seconds to start (a speech daemon spawned on
    // demand, or one that hangs): it starts from the event loop, once the
    // caller has set the connection or the handshake's next step on its
    // way, so the calls are not late. A failure leaves the program without
    // speech.
    if (settings.UseSAPI5)
        QTimer::singleShot(0, &speech, &SpeechService::Recreate);
}

} // namespace tesk
