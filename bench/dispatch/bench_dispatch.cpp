// One message of short frames through the dispatcher: 64 KiB, 1 MiB and
// 16 MiB. The time per MiB should stay flat as the message grows.

#include "display/connection/AnnouncerPort.h"
#include "display/connection/CallListModel.h"
#include "protocol/Framing.h"

#include "BenchFigures.h"
#include "QuietDispatcher.h"

#include <QCoreApplication>

#include <cstdio>

using namespace tesk;

namespace {

class CountingAnnouncer : public AnnouncerPort {
public:
    explicit CountingAnnouncer(CallListModel&) {}
    int announced = 0;
    void SyncSayList() override {}
    void AnnounceCallList(int, int) override { ++announced; }
};

// Short frames of the commands a server sends most, one call list in every
// hundred frames. `frames` and `lists` count what was written, since a list
// frame holds more currency signs than its two tags.
QString Message(qsizetype bytes, qsizetype& frames, int& lists)
{
    const QChar cur(0x00A4);
    const QString list = ComposeFrame(QStringLiteral("CURRENTLIST"),
                                      {QStringLiteral("Anna"), QStringLiteral("1"), QStringLiteral("255"),
                                       QStringLiteral("1") + cur + QStringLiteral("%Rum~1~~0~0~~~%") + cur});
    QString text;
    text.reserve(bytes + 64);
    lists = 0;
    frames = 0;
    for (int i = 0; text.size() < bytes; ++i, ++frames) {
        switch (i % 4) {
        case 0: text += ComposeFrame(QStringLiteral("RETINITEXT"), {QStringLiteral("%1").arg(i % 1000000, 6, 10, QChar('0'))}); break;
        case 1: text += ComposeFrame(QStringLiteral("RETKLINIKNAMN"), {QStringLiteral("K%1").arg(i % 100)}); break;
        case 2: text += ComposeFrame(QStringLiteral("RETSTATIONCALLABLES"), {QString::number(i % 100), QStringLiteral("0")}); break;
        default:
            if (i % 100 == 3) {
                text += list;
                ++lists;
            } else {
                text += ComposeFrame(QStringLiteral("RETINITEXT"), {QStringLiteral("x")});
            }
        }
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::QuietDispatcher<CountingAnnouncer> d;
    CountingAnnouncer& announcer = d.announcer;

    std::printf("%-10s %10s %12s %12s %12s %14s\n", "message", "frames", "min ms", "median ms", "p95 ms",
                "median ms/MiB");
    for (const qsizetype kib : {qsizetype(64), qsizetype(1024), qsizetype(16 * 1024)}) {
        int lists = 0;
        qsizetype frames = 0;
        const QString message = Message(kib * 1024, frames, lists);
        const int runs = kib >= 16 * 1024 ? 5 : 20;
        announcer.announced = 0;
        const bench::Figures f = bench::Measure(runs, [&] { d.dispatcher.HandleServerMessage(message); });
        if (announcer.announced != (runs + 1) * lists) {
            std::fprintf(stderr, "%d lists announced, expected %d\n", announcer.announced, (runs + 1) * lists);
            return 1;
        }
        const QString label = kib >= 1024 ? QStringLiteral("%1 MiB").arg(kib / 1024) : QStringLiteral("%1 KiB").arg(kib);
        std::printf("%-10s %10lld %12.3f %12.3f %12.3f %14.3f\n", qPrintable(label), static_cast<long long>(frames),
                    f.min, f.median, f.p95, f.median * 1024.0 / double(kib));
    }
    return 0;
}
