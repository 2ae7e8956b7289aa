/*
 * Reads a WAV file into 16-bit mono samples and reduces them to one peak level per WindowMs
 * window. The other functions work on those levels by window index. FirstHeardWindow, HeardSeconds
 * and EndOfSound all compare levels against a threshold. Every window lasts WindowMs, so turning
 * an index into time is a multiplication.
 */
#include "SoundLevels.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace tesk::sound {

QList<int> WindowLevels(const QList<qint16>& samples, int sampleRate)
{
    QList<int> levels;
    // Samples per window; e.g. 16000 Hz gives 320 and 44100 Hz gives 882, while a rate below 50
    // gives 0 and an empty result.
    const qsizetype window = qsizetype(sampleRate) * WindowMs / 1000;
    if (window <= 0)
        return levels;
    levels.reserve(samples.size() / window);
    // Only whole windows are produced; 1000 samples at 320 per window give 3 levels, and the last
    // 40 samples are left out.
    for (qsizetype at = 0; at + window <= samples.size(); at += window) {
        int peak = 0;
        for (qsizetype i = at; i < at + window; ++i)
            peak = std::max(peak, std::abs(int(samples.at(i))));
        levels.append(peak);
    }
    return levels;
}

std::optional<qsizetype> FirstHeardWindow(const QList<int>& levels, qsizetype from, int threshold)
{
    // A negative from starts at window 0.
    for (qsizetype i = std::max<qsizetype>(from, 0); i < levels.size(); ++i) {
        if (levels.at(i) >= threshold)
            return i;
    }
    return std::nullopt;
}

double HeardSeconds(const QList<int>& levels, qsizetype from, qsizetype to, int threshold)
{
    // to is clamped to the list size, and a from at or past end counts nothing.
    const qsizetype end = to < 0 ? levels.size() : std::min(to, levels.size());
    qsizetype heard = 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < end; ++i)
        heard += levels.at(i) >= threshold ? 1 : 0;
    // E.g. 25 heard windows give 0.5 seconds.
    return double(heard) * WindowMs / 1000.0;
}

std::optional<qsizetype> EndOfSound(const QList<int>& levels, qsizetype from, int quietMs, int threshold)
{
    // Number of quiet windows needed, at least one; quietMs 300 needs 15, and a quietMs below
    // WindowMs still needs 1.
    const qsizetype needed = std::max(1, quietMs / WindowMs);
    qsizetype quietFrom = std::max<qsizetype>(from, 0);
    for (qsizetype i = quietFrom; i < levels.size(); ++i) {
        if (levels.at(i) >= threshold) {
            // Any heard window restarts the quiet stretch just after it.
            quietFrom = i + 1;
            continue;
        }
        // Returns the stretch's first window once it is long enough. With needed 3 and levels
        // heard, quiet, quiet, quiet from 0, quietFrom becomes 1, index 3 completes the stretch,
        // and 1 is returned.
        if (i + 1 - quietFrom >= needed)
            return quietFrom;
    }
    return std::nullopt;
}

WavSamples ReadWav(const QByteArray& file)
{
    WavSamples out;
    // Little-endian readers at byte offsets; each use below first checks its offset against the
    // file size.
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(file.constData() + at); };
    // Only the RIFF and WAVE tags are checked; chunks are then walked up to the file's end.
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE") {
        out.error = QStringLiteral("not a WAV file");
        return out;
    }
    bool haveFormat = false;
    qsizetype at = 12;
    // A chunk header needs 8 bytes, so a trailing fragment shorter than that ends the walk.
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const quint32 length = u32(at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            if (length < 16 || body + 16 > file.size()) {
                out.error = QStringLiteral("short format chunk");
                return out;
            }
            const int format = u16(body);
            const int channels = u16(body + 2);
            out.sampleRate = int(u32(body + 4));
            const int bits = u16(body + 14);
            // Only PCM format 1 with one channel, 16 bits and a positive rate is accepted.
            if (format != 1 || channels != 1 || bits != 16 || out.sampleRate <= 0) {
                out.error = QStringLiteral("not 16-bit mono PCM (format %1, %2 channels, %3 bits)")
                                .arg(format)
                                .arg(channels)
                                .arg(bits);
                return out;
            }
            haveFormat = true;
        } else if (id == "data") {
            // A data chunk must follow a format chunk, and the first data chunk ends the read.
            if (!haveFormat) {
                out.error = QStringLiteral("data before the format");
                return out;
            }
            const qsizetype available = file.size() - body;
            // The length is cut to the bytes present and rounded down to even, so an odd trailing
            // byte is dropped; e.g. length 1001 with 1001 bytes present gives 500 samples.
            const qsizetype bytes = std::min<qsizetype>(qsizetype(length), available) & ~qsizetype(1);
            out.samples.resize(bytes / 2);
            for (qsizetype i = 0; i < out.samples.size(); ++i)
                out.samples[i] = qFromLittleEndian<qint16>(file.constData() + body + 2 * i);
            return out;
        }
        // Chunks are padded to an even length.
        at = body + qsizetype(length) + (length & 1);
    }
    // Running out of chunks without a data chunk reports which part was missing.
    out.error = haveFormat ? QStringLiteral("no data chunk") : QStringLiteral("no format chunk");
    return out;
}

} // namespace tesk::sound
