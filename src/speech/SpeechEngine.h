#pragma once

#include "speech/SpeechAlarm.h"
#include "speech/SpeechBackend.h"
#include "speech/SpeechRequest.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace tesk {

class SettingsStore;
class UserMessages;

// The text actually spoken for a call text: the markers removed, the first
// hyphen's date-like number group spelled in groups ("yymmdd-nnnn" becomes
// "yy mm dd, nn nn"), every other hyphen a space. Pure.
QString SayText(const QString& sayString);

// The speech engine, named as the program has always named it: the
// installed voices (cbVoices, sorted by description), the selected voice,
// the rate (tbRate, -10..10) and the speaking. It
// initialises itself on construction: voices, the stored voice name, the
// stored rate (Text2Speech/SpeedSAPI5.1); a synthesiser that takes its time
// to start finishes this later and says so with attachDone(). A failed
// initialisation leaves it
// not ready for its whole life and asks the Text2Speech/ShowErrorMsg2
// question; a backend failure later makes it not ready too.
class TfrmSAPI51 : public QObject {
    Q_OBJECT
public:
    TfrmSAPI51(std::unique_ptr<SpeechBackend> backend, SettingsStore& settings, UserMessages& messages,
               const QString& voiceName, QObject* parent = nullptr);
    ~TfrmSAPI51() override;

    bool ready() const;
    // False when no synthesiser could be reached at creation: such an
    // engine never speaks and its creator discards it.
    bool attached() const;
    // The synthesiser is still starting: attachDone() follows, after which
    // attached() and ready() tell how it went.
    bool attaching() const;
    SpeechBackend* backend() const;
    // Engines that share a gate never stack their start-up questions.
    void shareQuestionGate(std::shared_ptr<bool> gate);

    // cbVoices: the descriptions in alphabetical order, and the selected
    // entry (-1: none).
    QStringList voices() const;
    int selectedVoiceIndex() const;
    void setSelectedVoiceIndex(int index);
    // Makes the selected entry the speaking voice (no entry, no match: the
    // voice is unchanged).
    void cbVoicesChange();

    // tbRate: -10..10. Setting a position clamps it and, when the position
    // changes, runs tbRateChange (stop, set the rate, show it in lblRate).
    int rate() const;
    void setRate(int position);
    QString lblRate() const;
    // Stops speaking, gives the synthesiser the rate of tbRate and shows it
    // in lblRate.
    void tbRateChange();

    // Speaks SayText(sayString); nothing when not ready or when the text is
    // empty. flags: 1 (asynchronous) from every caller.
    void say(const QString& sayString, int flags = 1);
    // Skips the rest of what is being spoken.
    void btnStopClick();

Q_SIGNALS:
    // The synthesiser that was still starting at creation has answered.
    void attachDone();
    void readyChanged(bool ready);
    // Speaking was stopped: what the synthesiser had queued is dropped.
    void stopped();

private:
    void OnAttached(bool ok);
    void SetUp();
    void ListVoices();
    void SelectStoredVoice();
    int PreferredLocaleIndex(const QLocale& wanted) const;
    void ApplySelectedVoice();
    void Fail(const QString& reason);
    void AskInitQuestion();

    struct Private;
    std::unique_ptr<Private> d;
};

// The program's one speech service: the voice name, the ready flag and the
// engine, which the main window creates at its first activation and again
// at every connection (when Text2Speech/UseSAPI5 is "1") and the settings
// dialog creates when speech is switched on and none exists.
//
// Speech looks after itself between connections: an engine that cannot be
// started, fails, or does not finish a text in time (watched from this
// thread, since a synthesiser may hang inside a call on its own) is made
// anew after 5 s, 30 s and then every 5 minutes, until one speaks a text to
// its end. What it did not speak is kept (at most keepAtMost texts, the
// newest winning) and said once an engine is ready again.
class SpeechService : public QObject {
    Q_OBJECT
public:
    struct Timing {
        // The waits before each new attempt after a failure; the last one
        // repeats.
        QList<int> backOffMs{5000, 30000, 300000};
        // How long a text may take before the synthesiser counts as hung:
        // longer than the synthesiser's own limit, so that one that still
        // runs reports for itself.
        int stallBaseMs = 30000;
        int stallPerCharMs = 250;
        int keepAtMost = 8;
        // QTimer-driven alarms when not given.
        SpeechAlarmFactory alarms;
    };

    SpeechService(SettingsStore& settings, UserMessages& messages, SpeechBackendFactory factory,
                  QObject* parent = nullptr);
    SpeechService(SettingsStore& settings, UserMessages& messages, SpeechBackendFactory factory, Timing timing,
                  QObject* parent = nullptr);
    ~SpeechService() override;

    // Text2Speech/VoiceSAPI5.1 as last read or chosen.
    QString voiceName() const;
    void setVoiceName(const QString& name);

    // Marks speech not ready, discards any engine and creates a new one;
    // a failure starts the attempts after a back-off. Returns at once: a
    // synthesiser that takes its time to start becomes the engine when it
    // answers. Asked for again meanwhile, it creates once more when the
    // first is done. What is said while it starts is kept and spoken when
    // the engine is ready.
    void Recreate();
    // Creates an engine only when none exists.
    void CreateIfMissing();
    // Silences speech without discarding the engine (a connection that
    // finds speech switched off) and ends the attempts after a failure;
    // the next creation may speak again.
    void MarkNotReady();
    TfrmSAPI51* engine() const; // null when none (also while one starts)
    // A synthesiser is starting.
    bool starting() const;

    bool ready() const;
    // Speaks the text; without a ready engine it is kept for the next one
    // while speech is wanted, and given up otherwise.
    void say(const QString& text, int flags = 1);
    void say(SpeechRequest request);
    // Loudness of speech in percent (100 at start); kept for every engine
    // created later.
    void setVolume(int percent);
    int volume() const;

    // Whether a new attempt after a failure is waiting, and how long its
    // wait is.
    bool retryPending() const;
    int retryInMs() const;
    // Texts waiting for an engine.
    int keptCount() const;

Q_SIGNALS:
    // The engine was created, replaced or discarded.
    void engineChanged(tesk::TfrmSAPI51* engine);

private:
    void Create(bool quiet);
    void Created(bool quiet);
    void CreateEngine(bool quiet);
    void StartingDone();
    void Adopt(std::unique_ptr<TfrmSAPI51> engine);
    void Speak(SpeechRequest request);
    void SayKept();
    void EngineLost(const QString& reason);
    void ScheduleRetry();
    void Retry();
    void OnSpoken(const QString& spokenForm);
    void WatchOldest();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tesk
