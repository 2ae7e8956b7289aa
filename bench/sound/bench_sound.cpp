// List to first sound: the time from the moment the simulator sends a call
// list with a new call to the first 20 ms of the recording in which the
// display's chime or speech is heard, on a private sound server. The first
// call after the program's start (cold) and then new calls one at a time
// (warm), each after the last one's sound has ended.
//
// bench_sound [--calls N]    (default 10 warm calls per kind)

#include "BenchFigures.h"
#include "SoundLevels.h"
#include "SoundScene.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

using tesk::test::SoundScene;

namespace {

struct Row {
    const char* what;
    std::optional<double> cold;
    std::vector<double> warm;
    int missed = 0;
    QString voice;
};

QList<SoundScene::Setting> Settings(bool speech)
{
    const QString on = QStringLiteral("-1");
    const QString off = QStringLiteral("0");
    return {
        {QStringLiteral("TESK"), QStringLiteral("QuietMode"), off},
        {QStringLiteral("TESK"), QStringLiteral("SayBalloonInfo"), speech ? on : off},
        {QStringLiteral("TESK"), QStringLiteral("PlayWindowsSound"), speech ? off : on},
        {QStringLiteral("TESK"), QStringLiteral("ShowBalloonInfo"), off},
        {QStringLiteral("TESK"), QStringLiteral("RepeatSayInfo"), off},
        {QStringLiteral("Text2Speech"), QStringLiteral("UseSAPI5"), speech ? QStringLiteral("1") : off},
        {QStringLiteral("Text2Speech"), QStringLiteral("ShowErrorMsg2"), off},
    };
}

const QStringList Names = {QStringLiteral("Anna"), QStringLiteral("Björn"), QStringLiteral("Cecilia"),
                           QStringLiteral("David"), QStringLiteral("Elin"), QStringLiteral("Fredrik"),
                           QStringLiteral("Greta"), QStringLiteral("Hugo"), QStringLiteral("Ingrid"),
                           QStringLiteral("Johan")};

// The call's sound must start within this, or it counts as missed. The
// first call after the start may wait for the speech engine, which is
// created again at the connection and takes seconds to list its voices.
constexpr int HeardWithinMs = 20000;
constexpr int ColdHeardWithinMs = 180000;

bool Measure(Row& row, bool speech, int calls, QString* why)
{
    SoundScene scene({QStringLiteral(TESK_PROGRAM_PATH), QStringLiteral(CALLSERVER_PATH), QStringLiteral(SEED_PATH)});
    if (!scene.start(Settings(speech), why))
        return false;
    auto& rec = scene.recorder();
    const auto one = [&](int i) -> std::optional<double> {
        scene.clearAll();
        rec.waitForQuiet(500, 10000);
        const qsizetype listed = scene.newCall(1 + i % 3, Names.at(i % Names.size()));
        const std::optional<double> ms = rec.msUntilHeard(listed, i == 0 ? ColdHeardWithinMs : HeardWithinMs);
        // The whole chime or sentence ends before the next call.
        rec.waitForQuiet(speech ? 1000 : 500, 30000);
        return ms;
    };
    row.cold = one(0);
    for (int i = 1; i <= calls; ++i) {
        if (const auto ms = one(i))
            row.warm.push_back(*ms);
        else
            ++row.missed;
    }
    if (speech) {
        // Which synthesiser started, or why one did not, as the display logs it.
        static const QRegularExpression engine(QStringLiteral("tesk\\.speech: ((synthesiser|speech ready)[^\\n]*)"));
        for (auto it = engine.globalMatch(scene.programLog()); it.hasNext();)
            row.voice += QStringLiteral("\n  ") + it.next().captured(1);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int calls = 10;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--calls")); at > 0 && at + 1 < args.size())
        calls = std::clamp(args.at(at + 1).toInt(), 1, 1000);

    if (const QString why = SoundScene::unavailable(); !why.isEmpty()) {
        std::printf("list to first sound: not measured, no private sound server can run here: %s\n", qPrintable(why));
        return 0;
    }
    Row rows[] = {{"chime (event sound)", {}, {}, 0, {}}, {"speech", {}, {}, 0, {}}};
    for (int k = 0; k < 2; ++k) {
        QString why;
        if (!Measure(rows[k], k == 1, calls, &why)) {
            std::printf("list to first sound, %s: not measured: %s\n", rows[k].what, qPrintable(why));
            return 1;
        }
    }
    const auto ms = [](std::optional<double> v) { return v ? QString::number(*v, 'f', 0) : QStringLiteral("not heard"); };
    std::printf("list to first sound, ms (recorded: the first 20 ms window heard after the simulator sent the list)\n");
    std::printf("| %-20s | %17s | %12s | %9s | %6s |\n", "sound", "cold (first call)", "warm median", "warm p95", "missed");
    for (const Row& r : rows) {
        const tesk::bench::Figures f = tesk::bench::Summarise(r.warm);
        std::printf("| %-20s | %17s | %12.0f | %9.0f | %3d/%-2d |\n", r.what, qPrintable(ms(r.cold)), f.median, f.p95,
                    r.missed, int(r.warm.size()) + r.missed);
    }
    if (!rows[1].voice.isEmpty())
        std::printf("speech engine, in the order the display started them:%s\n", qPrintable(rows[1].voice));
    return 0;
}
