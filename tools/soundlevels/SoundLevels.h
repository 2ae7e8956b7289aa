#pragma once

// What a recording of the sound card holds, judged from the samples alone:
// 16-bit mono PCM cut into 20 ms windows, each with its peak level. A
// window at or above the threshold is "heard". The demo, the end-to-end
// sound test and the sound benchmark all judge the same way.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tesk::sound {

constexpr int WindowMs = 20;
// Peak of a window that counts as sound: about -40 dBFS. A null sink
// records exact zeros when nothing plays; the chime and speech peak far
// above this.
constexpr int HeardLevel = 330;

// Peak absolute sample per whole window of WindowMs; a last partial window
// is left out (it is completed by the next samples).
QList<int> WindowLevels(const QList<qint16>& samples, int sampleRate);

// Index of the first window at or after `from` whose level reaches
// `threshold`.
std::optional<qsizetype> FirstHeardWindow(const QList<int>& levels, qsizetype from, int threshold = HeardLevel);

// Seconds of heard windows in [from, to) (to < 0: to the end).
double HeardSeconds(const QList<int>& levels, qsizetype from = 0, qsizetype to = -1, int threshold = HeardLevel);

// Index of the first window at or after `from` that begins `quietMs` of
// unbroken quiet (the sound that began before it has ended), or nothing
// when the levels end before such a stretch is complete.
std::optional<qsizetype> EndOfSound(const QList<int>& levels, qsizetype from, int quietMs,
                                    int threshold = HeardLevel);

// A canonical WAV file's 16-bit mono samples. `error` says why nothing
// could be read. A data chunk whose stated length runs past the file (a
// recorder ended before it closed the file) is read to the file's end.
struct WavSamples {
    QList<qint16> samples;
    int sampleRate = 0;
    QString error;
};
WavSamples ReadWav(const QByteArray& file);

} // namespace tesk::sound
