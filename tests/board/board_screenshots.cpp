// The README's pictures of boards whose calls do not fit as the names'
// proportions lay them out, and of a board filled with "Fyll skärmen".
// Drawn offscreen into the folder given as the one argument:
//
//   QT_QPA_PLATFORM=offscreen board_screenshots docs
//
// board-rows-long-names.png   rows ("Stående") with long names
// board-column-overflow.png   a column with more calls than fit
// board-filled.png            a few calls with "Fyll skärmen"

#include "BoardLists.h"
#include "RecordingMessages.h"
#include "ScreenshotBackground.h"

#include "display/board/CallBoardWidget.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace tesk;
using namespace tesk::test;

namespace {

// One minute as a fraction of a TDateTime day, which has 1440 minutes.
constexpr double kMinute = 1.0 / 1440.0;
// Day 45000 plus 808 minutes: 808/1440 of a day puts the clock at 13:28.
constexpr TDateTime kNow = 45000.0 + (13 * 60 + 28) * kMinute; // 13:28

// Ten seconds (10/86400 of a day) more than the whole minutes are subtracted, so ago(5) is
// 13:22:50, five minutes and ten seconds before kNow.
TDateTime ago(int minutes) { return kNow - minutes * kMinute - 10.0 / 86400.0; }

// Draws one list as a board and writes it to file. The mode goes to TESKShowMode and fill to
// FillBoard. Returns false after a message on stderr when the image cannot be written.
bool save(TCallList& list, int mode, bool fill, const QString& file)
{
    RecordingMessages messages;
    // The sender accepts every frame, and the clock always returns kNow, so every waiting time
    // drawn is measured from 13:28.
    CallBoardWidget board(list, messages, [](const QString&) { return true; }, [] { return kNow; });
    board.renderer().setLongTimeFormat(QStringLiteral("HH:mm:ss"));
    board.renderer().setBackgroundPicture(ScreenshotBackground());
    board.setKliniknamn(QStringLiteral("Vårdcentralen Norr"));
    BoardSettings s;
    s.TESKShowMode = mode;
    board.setBoardSettings(s);
    WallSettings wall;
    wall.FillBoard = fill;
    board.setWallSettings(wall);
    board.resize(1200, 650);
    // The widget is never shown: this direct paint produces the image that shownImage returns.
    board.PaintBox1Paint();
    if (!board.shownImage().save(file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The argument is checked only after QApplication has taken its own options; exit code 2 marks
    // a usage error and 1 a failed write.
    if (argc < 2) {
        std::fprintf(stderr, "usage: board_screenshots FOLDER\n");
        return 2;
    }
    // The folder is only used to join file names; it is not created here, so a missing folder
    // makes the first save fail.
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    // Resources with one, two, three and no calls, under names of differing length, shown in rows
    // (mode 1).
    TCallList rows;
    rows.push_back(MakeCall(QStringLiteral("Undersköterska Märta Ödlund"), 1, 0x00A000,
                            {{QStringLiteral("Rum 3"), 11, 0xFFFFFF, ago(14)},
                             {QStringLiteral("Lab"), 12, 0xC0FFC0, ago(7)}}));
    rows.push_back(MakeCall(QStringLiteral("Dr. Berg"), 2, 0xC06000,
                            {{QStringLiteral("Rum 12"), 21, 0x80C0FF, ago(5), 7, QStringLiteral("Karin"), ago(2)}}));
    rows.push_back(MakeCall(QStringLiteral("Lindqvist"), 3, 0x8000C0,
                            {{QStringLiteral("Akuten"), 31, 0x00C0FF, ago(3)},
                             {QStringLiteral("Reception"), 32, 0xFFFFFF, ago(2)},
                             {QStringLiteral("Röntgen"), 33, 0xC0FFC0, ago(1)}}));
    rows.push_back(MakeCall(QStringLiteral("Karin"), 4, 0x0000C0));
    rows.push_back(MakeCall(QStringLiteral("Barnmorskan"), 5, 0x00C0C0,
                            {{QStringLiteral("Vårdrum Öst"), 51, 0xFFFFFF, ago(4)}}));

    TCallList column;
    column.push_back(MakeCallWith(QStringLiteral("Dr. Berg"), 1, 0x00A000, 60, 0));
    column.push_back(MakeCallWith(QStringLiteral("Barnmorskan"), 2, 0xC06000, 2, 3));
    column.push_back(MakeCall(QStringLiteral("Sköterska"), 3, 0x8000C0));

    TCallList filled;
    filled.push_back(MakeCall(QStringLiteral("Dr. Berg"), 1, 0x00A000,
                              {{QStringLiteral("Rum 3"), 11, 0xFFFFFF, ago(4)},
                               {QStringLiteral("Lab"), 12, 0xC0FFC0, ago(2)}}));
    filled.push_back(MakeCall(QStringLiteral("Barnmorskan"), 2, 0xC06000,
                              {{QStringLiteral("Rum 12"), 21, 0x80C0FF, ago(5), 7, QStringLiteral("Karin"), ago(2)}}));
    filled.push_back(MakeCall(QStringLiteral("Sköterska"), 3, 0x8000C0));

    // The && chain stops at the first failed save, so the later pictures are then not written.
    const bool ok = save(rows, 1, false, folder.filePath(QStringLiteral("board-rows-long-names.png")))
                 && save(column, 0, false, folder.filePath(QStringLiteral("board-column-overflow.png")))
                 && save(filled, 0, true, folder.filePath(QStringLiteral("board-filled.png")));
    return ok ? 0 : 1;
}
