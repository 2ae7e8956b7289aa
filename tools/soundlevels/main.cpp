// soundlevels FILE.wav: how much sound a recording of the sound card holds,
// as `make demo` reports it. Prints "<heard> s of sound in <length> s
// recorded, first at <t> s"; exit code 2 when the file cannot be read.

#include "SoundLevels.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: soundlevels FILE.wav\n");
        return 2;
    }
    QFile f(args.at(1));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "soundlevels: %s\n", qPrintable(f.errorString()));
        return 2;
    }
    // Two hours of 16 kHz mono is 230 MB; nothing the demo records comes near.
    constexpr qint64 MaxBytes = 256LL * 1024 * 1024;
    const tesk::sound::WavSamples wav = tesk::sound::ReadWav(f.read(MaxBytes));
    if (!wav.error.isEmpty()) {
        std::fprintf(stderr, "soundlevels: %s: %s\n", qPrintable(args.at(1)), qPrintable(wav.error));
        return 2;
    }
    const QList<int> levels = tesk::sound::WindowLevels(wav.samples, wav.sampleRate);
    const double length = double(wav.samples.size()) / wav.sampleRate;
    const auto first = tesk::sound::FirstHeardWindow(levels, 0);
    std::printf("%.2f s of sound in %.2f s recorded", tesk::sound::HeardSeconds(levels), length);
    if (first)
        std::printf(", first at %.2f s", double(*first * tesk::sound::WindowMs) / 1000.0);
    std::printf("\n");
    return 0;
}
