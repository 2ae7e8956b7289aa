/*
 * Tests the functions that judge recordings. WindowLevels turns 16 kHz samples into one level per
 * 20 ms window, which is the largest magnitude in that window. FirstHeardWindow, HeardSeconds and
 * EndOfSound read a list of those levels from a starting window. ReadWav turns WAV bytes into
 * samples or an error text. Two helpers build the inputs: Windows makes windows at chosen levels,
 * and Wav writes a small RIFF file whose stated data length can differ from the samples it
 * actually holds.
 */
#include "SoundLevels.h"

#include <QTest>
#include <QtEndian>

using namespace tesk::sound;

// How recordings are judged: the demo's report, the end-to-end sound test
// and the sound benchmark stand on these.
class TestSoundLevels : public QObject {
    Q_OBJECT

    // Windows of 20 ms at 16 kHz, each filled with one level (alternating
    // sign, as sound swings).
    static QList<qint16> Windows(const QList<int>& levels)
    {
        QList<qint16> s;
        for (int level : levels) {
            // 320 samples is one window: 16000 samples per second times 20 ms.
            for (int i = 0; i < 320; ++i)
                s.append(qint16(i % 2 ? -level : level));
        }
        return s;
    }

    static QByteArray Wav(const QList<qint16>& samples, quint32 statedBytes, int channels = 1, int bits = 16)
    {
        QByteArray out("RIFF");
        const auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); out.append(b, 4); };
        const auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); out.append(b, 2); };
        // 36 is the 4 bytes of "WAVE", the 24-byte format chunk and the 8-byte data header.
        u32(36 + statedBytes);
        out += "WAVE";
        out += "LIST";
        u32(3); // an odd-length chunk before the format, padded
        out += "abc";
        out += '\0';
        out += "fmt ";
        u32(16);
        u16(1);
        u16(quint16(channels));
        u32(16000);
        u32(16000 * 2 * quint32(channels));
        u16(quint16(2 * channels));
        // Only this stated field changes with `bits`; the samples below are still written as
        // 16-bit values.
        u16(quint16(bits));
        out += "data";
        u32(statedBytes);
        // Each sample is written as two little-endian bytes whatever `channels` says, so the
        // stereo row's four samples make two frames.
        for (qint16 v : samples)
            u16(quint16(v));
        return out;
    }

private Q_SLOTS:
    void levelPerWindow_data()
    {
        QTest::addColumn<QList<qint16>>("samples");
        QTest::addColumn<QList<int>>("levels");
        QTest::newRow("silence") << Windows({0, 0, 0}) << QList<int>{0, 0, 0};
        QTest::newRow("peak of each window") << Windows({0, 1000, 32767}) << QList<int>{0, 1000, 32767};
        // -32768 gives a level of 32768, which no qint16 can hold; levels are therefore int.
        QTest::newRow("most negative sample") << QList<qint16>(320, qint16(-32768)) << QList<int>{32768};
        // 639 samples are one whole window (320) plus 319 that make no window.
        QTest::newRow("partial last window left out") << QList<qint16>(639, qint16(5)) << QList<int>{5};
        QTest::newRow("nothing") << QList<qint16>{} << QList<int>{};
    }

    void levelPerWindow()
    {
        QFETCH(QList<qint16>, samples);
        QFETCH(QList<int>, levels);
        QCOMPARE(WindowLevels(samples, 16000), levels);
    }

    void heardAndQuiet_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("firstHeard"); // -1: none
        QTest::addColumn<double>("heardSeconds");
        QTest::addColumn<int>("endOf200msSound"); // -1: not yet

        QTest::newRow("all quiet") << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << 0 << -1 << 0.0 << 0;
        QTest::newRow("below the threshold is quiet")
            << QList<int>{HeardLevel - 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << 0 << -1 << 0.0 << 0;
        // A level of HeardLevel in window 1 counts as 0.02 s. It is followed by 10 quiet windows,
        // 200 ms, so the sound ends at window 2.
        QTest::newRow("at the threshold is heard")
            << QList<int>{0, HeardLevel, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << 0 << 1 << 0.02 << 2;
        QTest::newRow("sound before `from` does not count")
            << QList<int>{9000, 9000, 0, 0, 5000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0} << 2 << 4 << 0.02 << 5;
        // Windows 1, 3, 4 and 7 are heard, giving 4 × 0.02 = 0.08 s; the gaps are shorter than 200
        // ms. Windows 8 to 18 are quiet, so the end is window 8.
        QTest::newRow("short gaps inside a sentence")
            << QList<int>{0, 4000, 0, 4000, 4000, 0, 0, 4000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}
            << 0 << 1 << 0.08 << 8;
        // Only two quiet windows follow the sound, fewer than 200 ms needs, so no end is found
        // yet.
        QTest::newRow("still sounding at the end") << QList<int>{0, 0, 4000, 0, 0} << 0 << 2 << 0.02 << -1;
    }

    void heardAndQuiet()
    {
        QFETCH(QList<int>, levels);
        QFETCH(int, from);
        QFETCH(int, firstHeard);
        QFETCH(double, heardSeconds);
        QFETCH(int, endOf200msSound);
        const std::optional<qsizetype> first = FirstHeardWindow(levels, from);
        QCOMPARE(first ? int(*first) : -1, firstHeard);
        QCOMPARE(HeardSeconds(levels, from), heardSeconds);
        const std::optional<qsizetype> end = EndOfSound(levels, from, 200);
        QCOMPARE(end ? int(*end) : -1, endOf200msSound);
    }

    void heardSecondsWithinARange()
    {
        const QList<int> levels{4000, 4000, 4000, 4000, 4000};
        // The end bound is exclusive: windows 1 and 2 count. An end past the list stops at its
        // last window, and a start below zero begins at window 0.
        QCOMPARE(HeardSeconds(levels, 1, 3), 0.04);
        QCOMPARE(HeardSeconds(levels, 3, 99), 0.04);
        QCOMPARE(HeardSeconds(levels, -5, 1), 0.02);
    }

    void readsWav_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("samples");
        QTest::addColumn<QString>("error");
        const QList<qint16> four{1, -2, 3, -4};
        QTest::newRow("whole file") << Wav(four, 8) << 4 << QString();
        // A recorder killed before it closed its file states no length, or
        // one past the end: the samples that are there count.
        QTest::newRow("length never written") << Wav(four, 0xFFFFFFFFu) << 4 << QString();
        QTest::newRow("length past the end") << Wav(four, 4000) << 4 << QString();
        // Cutting one byte leaves half of the fourth sample, and that half is dropped.
        QTest::newRow("half a sample at the end") << Wav(four, 8).chopped(1) << 3 << QString();
        QTest::newRow("stereo") << Wav(four, 8, 2) << 0 << QStringLiteral("not 16-bit mono PCM (format 1, 2 channels, 16 bits)");
        QTest::newRow("8 bits") << Wav(four, 8, 1, 8) << 0 << QStringLiteral("not 16-bit mono PCM (format 1, 1 channels, 8 bits)");
        QTest::newRow("not a WAV file") << QByteArray("OggS\0\0\0\0\0\0\0\0", 12) << 0 << QStringLiteral("not a WAV file");
        QTest::newRow("empty") << QByteArray() << 0 << QStringLiteral("not a WAV file");
        // The first 12 bytes are "RIFF", the size and "WAVE", with no chunk after them.
        QTest::newRow("header only") << Wav({}, 0).left(12) << 0 << QStringLiteral("no format chunk");
        // A chunk length that points far past the end ends the walk.
        QByteArray huge = Wav(four, 8);
        // Offset 16 is the length field of the LIST chunk (4 + 4 + 4 + 4 bytes in). The huge
        // length jumps past the end before the format chunk is reached.
        qToLittleEndian<quint32>(0xFFFFFFF0u, huge.data() + 16);
        QTest::newRow("chunk longer than the file") << huge << 0 << QStringLiteral("no format chunk");
    }

    void readsWav()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, samples);
        QFETCH(QString, error);
        const WavSamples wav = ReadWav(file);
        QCOMPARE(wav.error, error);
        QCOMPARE(wav.samples.size(), qsizetype(samples));
        // The first two samples, 1 and -2, show that the samples were read from the data chunk and
        // in little-endian byte order.
        if (samples > 0) {
            QCOMPARE(wav.sampleRate, 16000);
            QCOMPARE(wav.samples.first(), qint16(1));
            QCOMPARE(wav.samples.at(1), qint16(-2));
        }
    }
};

QTEST_APPLESS_MAIN(TestSoundLevels)
#include "test_soundlevels.moc"
