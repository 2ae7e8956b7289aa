#pragma once

#include <QList>
#include <QObject>
#include <QProcess>

#include <optional>

namespace tesk::test {

// Records a PulseAudio source (parec) as 16 kHz mono samples while the
// test's event loop runs. The recording is the clock: the number of samples
// received so far is "now", so what a program played is placed in time
// without trusting its log. parec starts a little late and delivers every
// 20 ms, so "now" trails the wall clock by about one window.
class SinkRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int Rate = 16000;
    static constexpr qsizetype SamplesPerMs = Rate / 1000;

    explicit SinkRecorder(QObject* parent = nullptr);
    ~SinkRecorder() override;

    bool start(const QProcessEnvironment& env, const QString& source, QString* why);
    void stop();

    // Samples recorded so far (reads what parec has delivered first).
    qsizetype now();
    const QList<qint16>& samples() const { return m_samples; }

    // Runs the event loop until the recording reaches `sample`; false when
    // it did not within timeoutMs (parec stalled or ended).
    bool waitUntilRecorded(qsizetype sample, int timeoutMs);

    // Milliseconds from `from` to the first heard window after it, waiting
    // up to withinMs of recording; nothing when all of it stayed quiet.
    std::optional<double> msUntilHeard(qsizetype from, int withinMs);

    // Seconds heard in the withinMs of recording after `from`.
    double heardSecondsAfter(qsizetype from, int withinMs);

    // Waits until the newest quietMs of the recording are quiet (whatever
    // played has ended); false when that did not come within timeoutMs.
    bool waitForQuiet(int quietMs, int timeoutMs);

    // Level per window over the whole recording so far.
    const QList<int>& levels();

private:
    void Read();

    QProcess m_parec;
    QList<qint16> m_samples;
    QList<int> m_levels; // one per whole window of m_samples
    QByteArray m_odd; // a half sample between two reads
};

} // namespace tesk::test
