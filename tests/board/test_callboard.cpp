/*
 * Checks how the call board lays out and paints resources and their waiting calls. Mode 0 puts
 * each resource in a column with its calls stacked downward, and mode 1 puts each in a row with
 * its calls stacked to the right. Most tests build a TCallList with the BoardLists.h helpers,
 * configure a CallBoard through its setters, call PaintBox1Paint and then inspect image(),
 * overflowBoxes() and the ViewRect the board writes back onto every resource and call. Many tests
 * paint once through Path::Cached and once through Path::Reference and require identical pixels
 * and rectangles. BoardBackground and FitStack are also tested on their own, with expected sizes
 * recomputed here from the same text measurement the board uses.
 */
#include "BoardLists.h"

#include "display/board/BoardBackground.h"
#include "display/board/BoardText.h"
#include "display/board/CallBoard.h"
#include "display/board/FontFitter.h"
#include "display/board/HlsColor.h"
#include "display/board/RoundBox.h"
#include "display/board/StackFit.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace tesk;
using namespace tesk::test;

// Registers TColor with Qt's meta-type system so boxColours can use it as a data column and read
// it back with QFETCH.
Q_DECLARE_METATYPE(tesk::TColor)

namespace {

// The face every expected extent is measured in. expectedGeometry and the readability checks agree
// with the board only while the board paints in this same face.
const QString kFace = QStringLiteral("Tahoma");

// Turns a board colour into the 32-bit value QImage::pixel returns, so painted pixels can be
// compared exactly.
QRgb qrgb(TColor c) { return ToQColor(c).rgb(); }

QImage solid(QSize size, QRgb colour)
{
    // Uses the same RGB32 format the board's image is compared in. One colour everywhere means
    // that scaling to any board size leaves every background pixel at exactly this value.
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// A picture with detail everywhere, so that any difference in scaling or
// blending shows.
QImage pattern(QSize size, int seed)
{
    // Each channel depends on x, y or both, and the & 0xFF wraps it into 0..255. For example, x =
    // 100 with seed 1 gives red 301 & 0xFF = 45. Neighbouring pixels therefore differ, so any
    // change in scaling or smoothing changes the result.
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 3 + seed) & 0xFF, (y * 5 + seed * 7) & 0xFF, ((x ^ y) + seed * 13) & 0xFF));
    return img;
}

BoardSettings flat(int mode = 0)
{
    // Starts from the default settings and changes only the layout mode and the shading.
    BoardSettings s;
    s.TESKShowMode = mode;
    // With shading off, a box has a single fill colour, so pixel checks can expect nothing but the
    // fill, the outline and the text colour.
    s.FPaintEffect = false;
    return s;
}

// Wholly on the board, and not empty.
bool inside(const TViewRect& r, QSize board)
{
    // Right and Bottom are one past the last pixel, so Right may equal the board's width.
    // Requiring Left < Right and Top < Bottom rejects the empty TViewRect{} that marks a call with
    // no place on the board.
    return r.Left >= 0 && r.Top >= 0 && r.Right <= board.width() && r.Bottom <= board.height() && r.Left < r.Right
        && r.Top < r.Bottom;
}

// U is a header's width and V its height. In a column the call boxes stack along V, and in a row
// along U.
struct Geometry {
    int U = 0;
    int V = 0;
};

// U and V as the header geometry defines them, from the names measured at 12.
Geometry expectedGeometry(const TCallList& list, int n, int W, int H, bool landscape)
{
    // The widest and the tallest name are taken separately, so they may belong to different
    // resources. Only their ratio shapes the header.
    int nw = -1;
    int nh = 0;
    for (const auto& c : list) {
        const QSize e = TextExtent(BoardFont(kFace, 12), c->CallName);
        nw = std::max(nw, e.width());
        nh = std::max(nh, e.height());
    }
    Geometry g;
    // In columns the width W is split evenly into n slots, and V keeps the widest name's
    // proportions. For example, W = 1920 and n = 3 give U = 640; if the widest name measures 80 by
    // 20 at size 12, then V = trunc(640 / 4.0) = 160.
    if (landscape) {
        g.U = W / n;
        g.V = int(std::trunc(g.U / (double(nw) / nh)));
    } else {
        // In rows the height is split instead, and U is stretched by the same proportion. For
        // example, H = 600, n = 2 and a name of 80 by 20 give V = 300 and U = trunc(300 / 0.25) =
        // 1200.
        g.V = H / n;
        g.U = int(std::trunc(g.V / (double(nh) / nw)));
    }
    return g;
}

} // namespace

// Qt Test runs each private slot as a test function. A slot named X_data fills the table of rows,
// and X runs once per row, reading the row's values with QFETCH.
class TestCallBoard : public QObject {
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void backgroundOnly_data();
    void backgroundOnly();
    void boxColours_data();
    void boxColours();
    void separatorInverts_data();
    void separatorInverts();
    void watermarkBlendsAt30Percent_data();
    void watermarkBlendsAt30Percent();
    void shadedDiffersFromFlat();
    void backgroundSequence_data();
    void backgroundSequence();
    void backgroundFileKinds();
    void unreadablePictureThrows();
    void boardShowsPictureOrBlack();
    void zeroWidthNamesFail();
    void manyCallersStayBounded();
    void extremeNamesStayBounded_data();
    void extremeNamesStayBounded();
    void resourceWithoutCallsTakesNoSlot_data();
    void resourceWithoutCallsTakesNoSlot();
    void textSpillingOnATinyBoard_data();
    void textSpillingOnATinyBoard();
    void textCellTopLeft_data();
    void textCellTopLeft();
    void cachedEqualsReference();
    void scaledBoardAtDevicePixels_data();
    void scaledBoardAtDevicePixels();
    void scaledCachedEqualsReference_data();
    void scaledCachedEqualsReference();
    void stackFit_data();
    void stackFit();
    void everyCallShownOrCounted_data();
    void everyCallShownOrCounted();
    void firstBoxLikeTheRest_data();
    void firstBoxLikeTheRest();
    void fillBoard_data();
    void fillBoard();
};

// The two layouts, for tests that check both alike.
static void AddLayoutRows()
{
    // Supplies the single mode column that the data functions of separatorInverts and
    // textCellTopLeft share.
    QTest::addColumn<int>("mode");
    QTest::newRow("landscape") << 0;
    QTest::newRow("portrait") << 1;
}

void TestCallBoard::geometry_data()
{
    // The columns give the layout mode, the board size, the resource names, the number of calls
    // for each resource, whether resources without calls still get a slot, and how many slots
    // result.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("board");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("callers");
    QTest::addColumn<bool>("showAll");
    // slotCount is the n handed to expectedGeometry. With showAll it counts every resource;
    // without it, only those with calls. For example, calls {1, 0, 2, 0} without showAll give 2.
    QTest::addColumn<int>("slotCount");
    // Where the busiest resource's calls would not fit after the names'
    // proportions, the boxes shrink along them until they share the length
    // equally (the callers' short names keep the readable floor below
    // that): the extent is then length / (busiest + 1) - 1. 0: not shrunk.
    QTest::addColumn<int>("shrunk");

    const QStringList three{"anna", "dr berg", "lindqvist"};
    // Columns on a 1920 by 1080 board. The shrunk value 0 means the proportional V already leaves
    // room for the header and the two calls of the busiest resource.
    QTest::newRow("landscape 1080p") << 0 << QSize(1920, 1080) << three << QList<int>{2, 0, 1} << true << 3 << 0;
    // Here the two calls do not fit after the proportional U, so the rows shrink to 1080 / (2 + 1)
    // - 1 = 359.
    QTest::newRow("portrait 1080p") << 1 << QSize(1080, 1920) << three << QList<int>{2, 0, 1} << true << 3 << 359;
    QTest::newRow("landscape odd size") << 0 << QSize(1001, 503) << three << QList<int>{1, 1, 1} << true << 3 << 0;
    // The busiest resource has three calls on a 777-wide board: 777 / 4 - 1 = 194 - 1 = 193.
    QTest::newRow("portrait odd size") << 1 << QSize(777, 601) << three << QList<int>{3, 0, 2} << true << 3 << 193;
    QTest::newRow("only resources with calls counted")
        << 0 << QSize(800, 600) << QStringList{"a", "bb", "ccc", "dddd"} << QList<int>{1, 0, 2, 0} << false << 2 << 0;
    QTest::newRow("portrait only with calls counted")
        << 1 << QSize(800, 600) << QStringList{"a", "bb", "ccc", "dddd"} << QList<int>{0, 0, 2, 1} << false << 2 << 265;
    QTest::newRow("portrait, many rows")
        << 1 << QSize(1080, 1920)
        << QStringList{"a", "bb", "ccc", "dddd", "e", "ff", "g", "hh", "i", "jj", "k", "ll", "m", "nn", "o", "pp"}
        << QList<int>{1, 2, 0, 2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1} << true << 16 << 0;
    // Boards whose calls do not all fit: everyCallShownOrCounted.
}

void TestCallBoard::geometry()
{
    QFETCH(int, mode);
    QFETCH(QSize, board);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, callers);
    QFETCH(bool, showAll);
    QFETCH(int, slotCount);
    QFETCH(int, shrunk);

    // The fourth argument of MakeCallWith decides how many entries land in CurrentCallList, which
    // is what the checks below count.
    TCallList list;
    for (int i = 0; i < names.size(); ++i)
        list.push_back(MakeCallWith(names[i], i + 1, 0xC0C0C0, callers[i], i));
    BoardSettings s = flat(mode);
    s.ShowingAlwaysShowAll = showAll;
    CallBoard cb;
    cb.setSettings(s);
    cb.resize(board);
    // Paints through the default path. Only the rectangles written back into the list are checked
    // here, not the pixels.
    cb.PaintBox1Paint(list);

    const bool landscape = mode == 0;
    // The expected geometry uses the same slot count, so skipped resources widen the remaining
    // slots.
    Geometry g = expectedGeometry(list, slotCount, board.width(), board.height(), landscape);
    // The longest stack among the slots decides whether the boxes must shrink.
    int busiest = 0;
    for (const auto& c : list) {
        if (!showAll && c->CurrentCallList.empty())
            continue;
        busiest = std::max(busiest, int(c->CurrentCallList.size()));
    }
    // A reference, so that a shrunk value overwrites the matching member of g. That is V in
    // columns, where calls go down, and U in rows, where they go right.
    int& along = landscape ? g.V : g.U;
    const int length = landscape ? board.height() : board.width();
    // The header and each call box take along + 1 pixels of the length. For example, a column with
    // V = 160 and two calls needs 161 * 3 = 483 of the board's height.
    const bool fits = (along + 1) * (busiest + 1) <= length;
    // The table's expected shrink must agree with this recomputation, so a wrong table row fails
    // instead of being taken on trust.
    QCOMPARE(shrunk == 0, fits);
    if (shrunk > 0)
        along = shrunk;
    // After shrinking, the stack must still fit. In the portrait 1080p row, (359 + 1) * (2 + 1) =
    // 1080, exactly the board's width.
    QVERIFY((along + 1) * (busiest + 1) <= length);
    const int U = g.U;
    const int V = g.V;
    // Without AlwaysShowAll a resource without calls takes no slot; those
    // with calls lie side by side.
    int r = -1;
    for (const auto& call : list) {
        const TCallObject& c = *call;
        if (!showAll && c.CurrentCallList.empty()) {
            // A skipped resource keeps the empty rectangle, so nothing on the board answers for
            // it.
            QCOMPARE(c.ViewRect, TViewRect{});
            continue;
        }
        ++r;
        // The header starts one pixel into its slot, leaving the slot's first pixel free. For
        // example, U = 640, V = 160 and r = 1 give {641, 0, 1280, 160} in columns.
        const TViewRect header = landscape ? TViewRect{U * r + 1, 0, U * (r + 1), V}
                                           : TViewRect{0, V * r + 1, U, V * (r + 1)};
        QCOMPARE(c.ViewRect, header);
        for (int t = 0; t < int(c.CurrentCallList.size()); ++t) {
            // Each box is V + 2 high in a column and U + 1 wide in a row. With V = 160 and r = 1,
            // box 0 in a column is {641, 160, 1280, 322} and box 1 starts at 321.
            const TViewRect box = landscape
                ? TViewRect{U * r + 1, (V + 1) * (t + 1) - 1, U * (r + 1), (V + 1) * (t + 2)}
                : TViewRect{(U + 1) * (t + 1), V * r + 1, (U + 1) * (t + 2), V * (r + 1)};
            QCOMPARE(c.CurrentCallList[t]->ViewRect, box);
        }
        if (landscape && !c.CurrentCallList.empty()) {
            // The first call starts right under the header; neighbours share a row.
            QCOMPARE(c.CurrentCallList[0]->ViewRect.Top, header.Bottom);
            if (c.CurrentCallList.size() > 1)
                QCOMPARE(c.CurrentCallList[1]->ViewRect.Top, c.CurrentCallList[0]->ViewRect.Bottom - 1);
        }
        if (!landscape && !c.CurrentCallList.empty())
            QCOMPARE(c.CurrentCallList[0]->ViewRect.Left, header.Right + 1);
    }
}

void TestCallBoard::backgroundOnly_data()
{
    // Each row describes a board on which only the background may appear: an empty list, resources
    // that all lack calls while not all are shown, and show modes outside 0 and 1.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<bool>("withCalls");
    QTest::addColumn<bool>("empty");
    QTest::newRow("empty list") << 0 << true << false << true;
    QTest::newRow("no calls, not all shown") << 0 << false << false << false;
    QTest::newRow("show mode 2") << 2 << true << true << false;
    QTest::newRow("show mode -1") << -1 << true << true << false;
}

void TestCallBoard::backgroundOnly()
{
    QFETCH(int, mode);
    QFETCH(bool, showAll);
    QFETCH(bool, withCalls);
    QFETCH(bool, empty);
    TCallList list;
    if (!empty) {
        list.push_back(MakeCallWith(QStringLiteral("anna"), 1, 0x00FF00, withCalls ? 2 : 0, 0));
        list.push_back(MakeCallWith(QStringLiteral("bo"), 2, 0x0000FF, withCalls ? 1 : 0, 3));
    }
    // A recognisable non-empty rectangle. If any layout ran, it would overwrite the marker, so
    // finding it intact proves that nothing was laid out.
    const TViewRect marker{7, 7, 9, 9};
    for (auto& c : list) {
        c->ViewRect = marker;
        for (auto& caller : c->CurrentCallList)
            caller->ViewRect = marker;
    }
    const QImage picture = pattern(QSize(120, 90), 3);
    // Both painting paths must behave alike here.
    for (CallBoard::Path path : {CallBoard::Path::Reference, CallBoard::Path::Cached}) {
        BoardSettings s = flat(mode);
        s.ShowingAlwaysShowAll = showAll;
        CallBoard cb;
        cb.setSettings(s);
        // A watermark name is set, so the image comparison also shows that no watermark is drawn
        // in these cases.
        cb.setKliniknamn(QStringLiteral("Vårdcentralen"));
        cb.setBackgroundPicture(picture);
        cb.resize(QSize(300, 200));
        cb.PaintBox1Paint(list, path);
        // Only the scaled picture: no watermark, no boxes, no rectangle touched.
        const QImage expected =
            picture.scaled(QSize(300, 200), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(cb.image(), expected);
        for (auto& c : list) {
            QCOMPARE(c->ViewRect, marker);
            for (auto& caller : c->CurrentCallList)
                QCOMPARE(caller->ViewRect, marker);
        }
    }
}

void TestCallBoard::boxColours_data()
{
    // The row names show how TColor values read here: 0x0000FF is red and 0xFFFFFF white.
    QTest::addColumn<TColor>("headerColour");
    QTest::addColumn<TColor>("callerColour");
    QTest::addColumn<int>("mode");
    QTest::newRow("white header, black caller") << TColor(0xFFFFFF) << TColor(0x000000) << 0;
    QTest::newRow("grey header, red caller") << TColor(0x808080) << TColor(0x0000FF) << 0;
    QTest::newRow("portrait black header, white caller") << TColor(0x000000) << TColor(0xFFFFFF) << 1;
}

void TestCallBoard::boxColours()
{
    QFETCH(TColor, headerColour);
    QFETCH(TColor, callerColour);
    QFETCH(int, mode);
    TCallList list;
    // One resource with a single caller, and one with none. The second widens the layout without
    // drawing a call box.
    list.push_back(MakeCall(QStringLiteral("mona"), 1, headerColour,
                            {{QStringLiteral("rum sex"), 5, callerColour, 45000.3}}));
    list.push_back(MakeCall(QStringLiteral("nora"), 2, 0x00FFFF));
    CallBoard cb;
    cb.setSettings(flat(mode));
    cb.resize(mode == 0 ? QSize(640, 480) : QSize(1600, 400));
    cb.PaintBox1Paint(list);
    const QImage& img = cb.image();

    // Checks the outline pixel on the box's top edge and the fill just below it. Every inner pixel
    // must be the fill or its ContrastColor, and at least one must be text. The scan stays six
    // pixels in from each side to keep clear of the box's corners.
    auto checkBox = [&](const TViewRect& r, TColor fill, TColor outline) {
        const QRgb fillRgb = qrgb(fill);
        const QRgb textRgb = qrgb(ContrastColor(fill));
        QCOMPARE(img.pixel(r.Left + 6, r.Top), qrgb(outline));
        QCOMPARE(img.pixel(r.Left + 6, r.Top + 1), fillRgb);
        int text = 0;
        for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
            for (int x = r.Left + 6; x < std::min(r.Right - 6, img.width()); ++x) {
                const QRgb px = img.pixel(x, y);
                QVERIFY2(px == fillRgb || px == textRgb, qPrintable(QString::number(px, 16)));
                // A text pixel counts only when the text colour differs from the fill. Otherwise
                // every fill pixel would also count as text.
                text += px == textRgb && textRgb != fillRgb;
            }
        QVERIFY(text > 0);
    };
    // The header is expected in a white outline and the caller's box in a black one, whatever the
    // fills.
    checkBox(list[0]->ViewRect, headerColour, 0xFFFFFF);
    checkBox(list[0]->CurrentCallList[0]->ViewRect, callerColour, 0x000000);
}

void TestCallBoard::separatorInverts_data()
{
    AddLayoutRows();
}

void TestCallBoard::separatorInverts()
{
    QFETCH(int, mode);
    TCallList list;
    list.push_back(MakeCall(QStringLiteral("mona"), 1, 0x00FF00, {{QStringLiteral("rum"), 5, 0xFFFF00, 45000.3}}));
    list.push_back(MakeCall(QStringLiteral("nora"), 2, 0x00FFFF));
    list.push_back(MakeCall(QStringLiteral("olle"), 3, 0xFF00FF));
    // Each channel of the inverted colour is 255 minus the background's: 10, 20 and 30 become 245,
    // 235 and 225.
    const QRgb bg = qRgb(10, 20, 30);
    const QRgb inverted = qRgb(245, 235, 225);
    for (CallBoard::Path path : {CallBoard::Path::Reference, CallBoard::Path::Cached}) {
        CallBoard cb;
        cb.setSettings(flat(mode));
        cb.setBackgroundPicture(solid(QSize(50, 40), bg));
        cb.resize(QSize(600, 400));
        // The solid background means that any pixel not touched by a box or separator has exactly
        // the value bg.
        cb.PaintBox1Paint(list, path);
        const QImage& img = cb.image();
        for (int r = 0; r < 3; ++r) {
            const TViewRect h = list[r]->ViewRect;
            if (mode == 0) {
                // In columns the separator runs down pixel column h.Right, from the header's
                // bottom to the board's edge.
                const int x = h.Right;
                // The last slot's Right may equal the board's width. There is then no column left
                // to invert, so the check is skipped.
                if (x >= 600)
                    continue;
                // Beside the header itself the column stays untouched; only the part below the
                // header is inverted.
                QCOMPARE(img.pixel(x, h.Bottom - 1), bg); // beside the header: untouched
                for (int y = h.Bottom; y < 400; ++y)
                    QCOMPARE(img.pixel(x, y), inverted);
            } else {
                // In rows the separator runs along pixel row h.Bottom, from the header's right
                // edge to the board's edge.
                const int y = h.Bottom;
                if (y >= 400)
                    continue;
                QCOMPARE(img.pixel(h.Right - 1, y), bg);
                for (int x = h.Right; x < 600; ++x)
                    QCOMPARE(img.pixel(x, y), inverted);
            }
        }
    }
}

void TestCallBoard::watermarkBlendsAt30Percent_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("landscape along the bottom") << 0;
    QTest::newRow("portrait along the right edge") << 1;
}

void TestCallBoard::watermarkBlendsAt30Percent()
{
    QFETCH(int, mode);
    // A header far from the name: wide and low in landscape, narrow in portrait.
    TCallList list;
    // A long name gives a wide, low header in columns, and a short name gives a narrow header in
    // rows. Either way, most of the watermark band stays clear of the header.
    list.push_back(MakeCall(mode == 0 ? QStringLiteral("abcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz")
                                      : QStringLiteral("ab"),
                            1, 0x00FF00));
    const QRgb bg = qRgb(100, 150, 200);
    // With the bg channels 100, 150 and 200 and blue as 0, 0, 255: red is 100 * 70 / 100 = 70,
    // green is 150 * 70 / 100 = 105, and blue is (255 * 30 + 200 * 70) / 100 = 216.
    const QRgb mark = qRgb(70, 105, 216); // (blue * 30 + bg * 70) div 100
    const QSize size(800, 600);
    for (CallBoard::Path path : {CallBoard::Path::Reference, CallBoard::Path::Cached}) {
        CallBoard cb;
        BoardSettings s = flat(mode);
        cb.setSettings(s);
        cb.setKliniknamn(QStringLiteral("Vårdcentralen Norrviken"));
        cb.setBackgroundPicture(solid(QSize(64, 48), bg));
        cb.resize(size);
        cb.PaintBox1Paint(list, path);
        const QImage& img = cb.image();
        // The name's band: the bottom fifth, or the right fifth.
        const QRect band = mode == 0 ? QRect(0, size.height() * 4 / 5, size.width(), size.height() / 5)
                                     : QRect(size.width() * 4 / 5, 0, size.width() / 5, size.height());
        int marked = 0;
        QRect ink;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) {
                const QRgb px = img.pixel(x, y);
                // Pixels under the header belong to the box and are not part of the check.
                if (list[0]->ViewRect.contains(x, y))
                    continue;
                // In columns, the separator column at the header's Right crosses the band
                // inverted, so that one column may hold another colour.
                QVERIFY2(px == bg || px == mark || (mode == 0 && x == list[0]->ViewRect.Right),
                         qPrintable(QString::number(px, 16)));
                if (px == mark) {
                    ++marked;
                    ink |= QRect(x, y, 1, 1);
                }
            }
        // More than 100 pixels in the blended colour show that the name was actually drawn, not
        // just a few stray pixels.
        QVERIFY(marked > 100);
        if (mode == 0) {
            // The ink starts at least 20 pixels from the left, which is half the 40 that the
            // fitted width leaves out, and it spans more than half the board's width.
            QVERIFY(ink.left() >= 20);
            QVERIFY(ink.width() > size.width() / 2); // fitted to (W - 40) x (H div 5)
        } else {
            // In rows the name runs down the right fifth. It must cover more than half the height,
            // with its middle within 20 pixels of the board's middle.
            QVERIFY(ink.height() > size.height() / 2);
            QVERIFY(std::abs((ink.top() + ink.bottom()) / 2 - size.height() / 2) < 20); // centred
        }
    }
}

void TestCallBoard::shadedDiffersFromFlat()
{
    const TColor pink = FromRgb(255, 128, 128);
    // Paints a fresh board and list each time, so the two results share no state. It returns the
    // image and the header rectangle.
    auto paint = [&](bool shaded) {
        TCallList list;
        list.push_back(MakeCall(QStringLiteral("mona"), 1, pink));
        CallBoard cb;
        BoardSettings s = flat(0);
        s.FPaintEffect = shaded;
        cb.setSettings(s);
        cb.resize(QSize(400, 300));
        cb.PaintBox1Paint(list);
        return std::make_pair(cb.image(), list[0]->ViewRect);
    };
    const auto [flatImg, r] = paint(false);
    const auto [shadedImg, r2] = paint(true);
    // Shading must not move the layout, only change the colours inside the box.
    QCOMPARE(r, r2);
    QCOMPARE(flatImg.pixel(r.Left + 20, r.Top + 1), qrgb(pink));
    // ShadedRings gives the colours the shaded box is painted in, ring by ring from the outline
    // inward. The test reads ring k at row Top + k + 1, in from the left corner.
    const std::vector<ShadedRing> rings = ShadedRings(r, pink);
    QVERIFY(rings.size() > 5);
    // Ring k lies k + 1 pixels inside the outline: darker toward the middle.
    QCOMPARE(shadedImg.pixel(r.Left + 20, r.Top + 1), qrgb(rings[0].colour));
    QCOMPARE(shadedImg.pixel(r.Left + 20, r.Top + 4), qrgb(rings[3].colour));
    // Compared in HLS, ring 3 is darker than the flat colour, so shading does change the picture.
    QVERIFY(RGBtoHLS(rings[3].colour).L < RGBtoHLS(pink).L);
    QCOMPARE(shadedImg.pixel(r.Left + 20, r.Top), qRgb(255, 255, 255)); // outline in the header's white pen
}

void TestCallBoard::backgroundSequence_data()
{
    // Pictures are coloured by their position in files: the first is red, the second green and the
    // third blue. In the row where it appears third, the unnumbered file is therefore blue.
    QTest::addColumn<QStringList>("files");
    // The first entry is the number after LoadBackground, and each further entry is the number
    // after one more timer tick.
    QTest::addColumn<QList<int>>("numbers"); // CurrBackGround after the load and each tick
    QTest::addColumn<QList<QRgb>>("colours");
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
    // Two numbered pictures alternate, and the number wraps from 1 back to 0.
    QTest::newRow("0 and 1 alternate") << QStringList{"TESK_VistorBackground_0.bmp", "TESK_VistorBackground_1.bmp"}
                                       << QList<int>{0, 1, 0, 1, 0} << QList<QRgb>{red, green, red, green, red};
    // With only the unnumbered file, the number still climbs on each tick while the same red
    // picture stays.
    QTest::newRow("unnumbered while the number grows") << QStringList{"TESK_VistorBackground.bmp"}
                                                       << QList<int>{0, 1, 2, 3} << QList<QRgb>{red, red, red, red};
    // The unnumbered file, which would show blue, never appears while numbered ones exist, and the
    // number wraps after 1.
    QTest::newRow("numbered wins over unnumbered")
        << QStringList{"TESK_VistorBackground_0.bmp", "TESK_VistorBackground_1.bmp", "TESK_VistorBackground.bmp"}
        << QList<int>{0, 1, 0} << QList<QRgb>{red, green, red};
    // A PNG counts among the numbered pictures, and three pictures wrap from 2 back to 0.
    QTest::newRow("three pictures") << QStringList{"TESK_VistorBackground_0.bmp", "TESK_VistorBackground_1.bmp",
                                                   "TESK_VistorBackground_2.png"}
                                    << QList<int>{0, 1, 2, 0} << QList<QRgb>{red, green, blue, red};
}

void TestCallBoard::backgroundSequence()
{
    QFETCH(QStringList, files);
    QFETCH(QList<int>, numbers);
    QFETCH(QList<QRgb>, colours);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The same colour order as the data function's rows, so colours[i] names the file that number
    // i should show.
    const QList<QRgb> palette{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < files.size(); ++i)
        QVERIFY(solid(QSize(8, 6), palette[i % 3]).save(dir.filePath(files[i])));
    BoardBackground bg;
    // Passed with a trailing separator, as every test here does.
    bg.setCurrentPath(dir.path() + QLatin1Char('/'));
    // LoadBackground must report a picture loaded. The loop then drives the sequence with
    // BackGroundTimerTimer, which must also succeed on each tick.
    QVERIFY(bg.LoadBackground());
    for (int i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            QVERIFY(bg.BackGroundTimerTimer());
        QCOMPARE(bg.CurrBackGround(), numbers[i]);
        // Pixel (3, 3) lies inside the 8 by 6 pictures. Whatever the file's kind, the loaded
        // picture is expected in RGB32.
        QCOMPARE(bg.picture().pixel(3, 3), colours[i]);
        QCOMPARE(bg.picture().format(), QImage::Format_RGB32);
    }
}

void TestCallBoard::backgroundFileKinds()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QLatin1Char('/');
    BoardBackground bg;
    bg.setCurrentPath(path);
    // No files: nothing loaded, nothing to repaint, the picture stays empty.
    QVERIFY(!bg.LoadBackground());
    QVERIFY(bg.picture().isNull());

    // A PNG or JPEG of a name stands in for its bitmap; the bitmap wins.
    QVERIFY(solid(QSize(8, 6), qRgb(0, 0, 255)).save(path + "TESK_VistorBackground_0.png"));
    QVERIFY(bg.LoadBackground());
    QCOMPARE(bg.picture().pixel(1, 1), qRgb(0, 0, 255));
    QVERIFY(solid(QSize(8, 6), qRgb(0, 255, 0)).save(path + "TESK_VistorBackground_0.jpg"));
    QVERIFY(solid(QSize(8, 6), qRgb(255, 0, 0)).save(path + "TESK_VistorBackground_0.bmp"));
    // Once the same number exists as PNG, JPEG and BMP, the BMP is the one shown.
    QVERIFY(bg.LoadBackground());
    QCOMPARE(bg.picture().pixel(1, 1), qRgb(255, 0, 0));

    // All gone: the picture is cleared to black, its size kept, no repaint.
    for (const char* f : {"TESK_VistorBackground_0.png", "TESK_VistorBackground_0.jpg", "TESK_VistorBackground_0.bmp"})
        QVERIFY(QFile::remove(path + f));
    // With every file gone, the load reports false, yet the picture keeps its last size and is
    // painted black rather than dropped.
    QVERIFY(!bg.LoadBackground());
    QCOMPARE(bg.picture().size(), QSize(8, 6));
    QCOMPARE(bg.picture().pixel(1, 1), qRgb(0, 0, 0));
}

void TestCallBoard::unreadablePictureThrows()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QLatin1Char('/');
    // A file named like picture 0 whose content cannot be read as an image.
    QFile f(path + "TESK_VistorBackground_0.bmp");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("BM this is not a bitmap");
    f.close();
    BoardBackground bg;
    bg.setCurrentPath(path);
    // A picture that fails to decode raises std::runtime_error instead of being skipped silently.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, bg.LoadBackground());
    QVERIFY(bg.picture().isNull()); // nothing was shown before

    // Picture 1 is fine; the broken 0 that the sequence wraps to keeps it.
    QImage blue(8, 8, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    QVERIFY(blue.save(path + "TESK_VistorBackground_1.bmp"));
    // Starts the sequence at picture 1, which is readable, so the first load succeeds.
    bg.setCurrBackGround(1);
    QVERIFY(bg.LoadBackground());
    // The tick moves on to the broken picture 0 and throws. The picture shown before the tick
    // stays in place.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, bg.BackGroundTimerTimer());
    QCOMPARE(bg.picture().pixel(4, 4), qRgb(0, 0, 255));
}

void TestCallBoard::boardShowsPictureOrBlack()
{
    TCallList list;
    // A long name keeps the header low, so the board's bottom-right corner is expected to show the
    // background.
    list.push_back(MakeCallWith(QStringLiteral("a long name for a low header box"), 1, 0x00FF00, 1, 0));
    for (CallBoard::Path path : {CallBoard::Path::Reference, CallBoard::Path::Cached}) {
        CallBoard cb;
        cb.setSettings(flat(0));
        cb.resize(QSize(320, 240));
        cb.PaintBox1Paint(list, path);
        // With no picture set, the background is black.
        QCOMPARE(cb.image().pixel(319, 239), qRgb(0, 0, 0)); // no picture: the panel's black
        cb.setBackgroundPicture(solid(QSize(10, 10), qRgb(1, 2, 3)));
        // Setting a picture on the same board takes effect on the next paint, with no resize
        // needed.
        cb.PaintBox1Paint(list, path);
        QCOMPARE(cb.image().pixel(319, 239), qRgb(1, 2, 3));
    }
}

void TestCallBoard::zeroWidthNamesFail()
{
    TCallList list;
    // Empty names measure zero wide, which leaves the header's proportions undefined. Painting
    // must then fail rather than produce a layout.
    list.push_back(MakeCallWith(QString(), 1, 0x00FF00, 1, 0));
    list.push_back(MakeCallWith(QString(), 2, 0x00FF00, 0, 0));
    for (int mode : {0, 1})
        for (CallBoard::Path path : {CallBoard::Path::Reference, CallBoard::Path::Cached}) {
            CallBoard cb;
            cb.setSettings(flat(mode));
            // The picture is set before the board is resized, and the check after the throw
            // expects its colour at (5, 5).
            cb.setBackgroundPicture(solid(QSize(10, 10), qRgb(1, 2, 3)));
            cb.resize(QSize(320, 240));
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, cb.PaintBox1Paint(list, path));
            // A paint that throws leaves the image as it was before the paint.
            QCOMPARE(cb.image().pixel(5, 5), qRgb(1, 2, 3)); // what was drawn before stays
        }
}

void TestCallBoard::manyCallersStayBounded()
{
    TCallList list;
    // 5000 calls can never fit in one column, while the second resource's three calls are expected
    // to fit, so exactly one overflow box results.
    list.push_back(MakeCallWith(QStringLiteral("anna"), 1, 0x00FF00, 5000, 0));
    list.push_back(MakeCallWith(QStringLiteral("i"), 2, 0x00FF00, 3, 0));
    CallBoard cb;
    cb.setSettings(BoardSettings{});
    cb.resize(QSize(640, 480));
    cb.PaintBox1Paint(list);
    // All but what fits stand in one "+N väntande" box on the board.
    QCOMPARE(list[0]->CurrentCallList.back()->ViewRect, TViewRect{});
    QCOMPARE(cb.overflowBoxes().size(), std::size_t(1));
    const OverflowBox& box = cb.overflowBoxes().front();
    QVERIFY(box.ViewRect.Bottom <= 480);
    // The overflow box is as high as the header's Bottom plus two, the height a column's call box
    // has when the header starts at row 0.
    QCOMPARE(box.ViewRect.Bottom - box.ViewRect.Top, list[0]->ViewRect.Bottom + 2);
    // The number of calls actually drawn, since every hidden one is listed in hiddenCallers.
    const qsizetype shown = 5000 - box.hiddenCallers.size();
    // The overflow box starts one pixel above the last drawn box's bottom, sharing its outline row
    // as call boxes do with each other.
    QCOMPARE(box.ViewRect.Top, list[0]->CurrentCallList[shown - 1]->ViewRect.Bottom - 1);
}

void TestCallBoard::extremeNamesStayBounded_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qreal>("ratio");
    // Each case runs at ratio 1 and at 2. Only the 2 rows get the ", at 200 %" suffix, so every
    // row name stays distinct.
    for (qreal ratio : {qreal(1), qreal(2)}) {
        const QByteArray at = ratio == 1 ? QByteArray() : QByteArray(", at 200 %");
        QTest::addRow("portrait, very long name: header far wider than the board%s", at.constData())
            << 1 << QString(6000, QLatin1Char('W')) << ratio;
        QTest::addRow("landscape, one narrow character: header far taller than the board%s", at.constData())
            << 0 << QStringLiteral(".") << ratio;
        QTest::addRow("landscape, very long name%s", at.constData()) << 0 << QString(6000, QLatin1Char('W')) << ratio;
    }
}

void TestCallBoard::extremeNamesStayBounded()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(qreal, ratio);
    // Uses default settings rather than flat, so the comparison also covers the default drawing
    // options.
    auto paint = [&](CallBoard::Path path) {
        TCallList list;
        list.push_back(MakeCallWith(name, 1, 0x00FF00, 2, 0));
        CallBoard cb;
        BoardSettings s;
        s.TESKShowMode = mode;
        cb.setSettings(s);
        cb.resize(QSize(400, 300));
        cb.setDevicePixelRatio(ratio);
        cb.PaintBox1Paint(list, path);
        return std::make_pair(cb.image(), list[0]->ViewRect);
    };
    const auto [fast, rect] = paint(CallBoard::Path::Cached);
    const auto [literal, rect2] = paint(CallBoard::Path::Reference);
    // Extreme names must not make the cached path diverge from the reference in either the layout
    // or the pixels.
    QCOMPARE(rect, rect2);
    QCOMPARE(fast, literal);
}

void TestCallBoard::resourceWithoutCallsTakesNoSlot_data()
{
    // Without AlwaysShowAll only the resources with calls are slots. One
    // without calls after them is not drawn at all (its name's colour
    // changes nothing), even where its column (row) would have begun on the
    // board's last pixel and its name spilled onto the board.
    QTest::addColumn<int>("mode");
    // Boards so small that the third resource's slot, had it been counted, would begin on the last
    // pixel.
    QTest::addColumn<QSize>("board");
    QTest::newRow("landscape: column at the last pixel") << 0 << QSize(41, 100);
    QTest::newRow("portrait: row at the last pixel") << 1 << QSize(100, 5);
}

void TestCallBoard::resourceWithoutCallsTakesNoSlot()
{
    QFETCH(int, mode);
    QFETCH(QSize, board);
    // Builds a fresh list and board each time. Only the colour of the third resource, which has no
    // calls, varies between calls.
    auto paint = [&](TColor lastColour, CallBoard::Path path) {
        TCallList list;
        list.push_back(MakeCall(QStringLiteral("a"), 1, 0x808080, {{QStringLiteral("x"), 1, 0x808080}}));
        list.push_back(MakeCall(QStringLiteral("b"), 2, 0x808080, {{QStringLiteral("y"), 2, 0x808080}}));
        // A 16-character name wide enough to spill onto the board if it were drawn.
        list.push_back(MakeCall(QString(16, QLatin1Char('W')), 3, lastColour));
        // A stale rectangle the paint must clear, because the resource gets no slot this time.
        list[2]->ViewRect = {1, 1, 5, 5}; // from an earlier paint
        BoardSettings s = flat(mode);
        s.ShowingAlwaysShowAll = false;
        CallBoard cb;
        cb.setSettings(s);
        cb.setBackgroundPicture(solid(QSize(8, 8), qRgb(40, 90, 140)));
        cb.resize(board);
        cb.PaintBox1Paint(list, path);
        return std::make_pair(cb.image(), list[2]->ViewRect);
    };
    for (CallBoard::Path path : {CallBoard::Path::Reference, CallBoard::Path::Cached}) {
        const auto [blackText, last] = paint(0xFFFFFF, path);
        const auto [whiteText, last2] = paint(0x000000, path);
        QCOMPARE(last, TViewRect{});
        QCOMPARE(last2, TViewRect{});
        // A white fill would bring black text and a black fill white text. Identical images show
        // that neither the box nor its name was drawn.
        QCOMPARE(blackText, whiteText);
    }
}

void TestCallBoard::textSpillingOnATinyBoard_data()
{
    // A name that fits at no size keeps the size the fitting started from and
    // spills out of its box. On a board too small for even one call box at
    // the readable floor, the box shrinks below the floor rather than leave
    // the board: it lies wholly on the board, and the name is drawn there.
    QTest::addColumn<int>("mode");
    QTest::newRow("landscape: board lower than the floor") << 0;
    QTest::newRow("portrait: board narrower than the floor") << 1;
}

void TestCallBoard::textSpillingOnATinyBoard()
{
    QFETCH(int, mode);
    const bool landscape = mode == 0;
    // A name of 2000 characters cannot fit in any box at any size.
    const QString huge(2000, QLatin1Char('W'));
    // 30 pixels is used as the board's short side, below the floor the row names in the data
    // function refer to.
    const QSize board = landscape ? QSize(400, 30) : QSize(30, 400);
    auto paint = [&](TColor spillColour, CallBoard::Path path) {
        TCallList list;
        list.push_back(MakeCall(QStringLiteral("ab"), 1, 0x808080, {{huge, 1, spillColour}}));
        CallBoard cb;
        cb.setSettings(flat(mode));
        cb.setBackgroundPicture(solid(QSize(8, 8), qRgb(40, 90, 140)));
        cb.resize(board);
        cb.PaintBox1Paint(list, path);
        // Returns the image and the caller's box, so the two colours can be compared.
        return std::make_pair(cb.image(), list[0]->CurrentCallList[0]->ViewRect);
    };
    for (CallBoard::Path path : {CallBoard::Path::Reference, CallBoard::Path::Cached}) {
        const auto [blackText, r] = paint(0xFFFFFF, path);
        const auto [whiteText, r2] = paint(0x000000, path);
        // The spill colour must not affect the layout, only the pixels.
        QCOMPARE(r, r2);
        QVERIFY2(inside(r, board), "a waiting call drawn past the board's edge");
        // Different images prove that the name was drawn even though it spills.
        QVERIFY(blackText != whiteText);
    }
}

void TestCallBoard::textCellTopLeft_data()
{
    AddLayoutRows();
}

void TestCallBoard::textCellTopLeft()
{
    // The name is placed by the top-left corner of its cell: its ink lies
    // inside the cell, and a name without descenders sits on the baseline,
    // the cell's top plus the font's ascent.
    QFETCH(int, mode);
    const QString name = QStringLiteral("HEH");
    TCallList list;
    // With a white box the name is painted black, and black is expected nowhere else on this
    // board, so every black pixel is the name's ink.
    list.push_back(MakeCall(name, 1, 0xFFFFFF)); // white box, black text
    CallBoard cb;
    BoardSettings s = flat(mode);
    cb.setSettings(s);
    cb.setBackgroundPicture(solid(QSize(8, 8), qRgb(40, 90, 140)));
    const QSize board(400, 300);
    cb.resize(board);
    cb.PaintBox1Paint(list);
    const Geometry g = expectedGeometry(list, 1, board.width(), board.height(), mode == 0);
    // Fits the name into the header starting from size 12, as the board is expected to, so the
    // test knows the exact font and extent.
    const int hs = FitFontSize(kFace, 12, QSize(g.U, g.V), name);
    const QFont font = BoardFont(kFace, hs);
    const QSize e = TextExtent(font, name);
    const int ascent = QFontMetrics(font, BoardMeasureDevice()).ascent();
    // Centres the text extent within the header. For example, U = 400 and a name 90 wide give x0 =
    // 200 - 45 = 155.
    const int x0 = g.U / 2 - e.width() / 2;
    const int y0 = g.V / 2 - e.height() / 2;
    QRect ink;
    const QImage& img = cb.image();
    // Gathers the bounding box of every black pixel on the board.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(0, 0, 0))
                ink |= QRect(x, y, 1, 1);
    QVERIFY(!ink.isEmpty());
    QVERIFY2(ink.left() >= x0 && ink.right() < x0 + e.width(), qPrintable(QStringLiteral("%1..%2 in %3+%4")
                                                                              .arg(ink.left()).arg(ink.right())
                                                                              .arg(x0).arg(e.width())));
    QVERIFY(ink.top() >= y0 && ink.bottom() < y0 + e.height());
    // The baseline is at y0 + ascent, so capitals without descenders end on the row just above it.
    QCOMPARE(ink.bottom(), y0 + ascent - 1); // the capitals end on the baseline
    // The ink is more than half the extent high, so the name was not drawn at some much smaller
    // size.
    QVERIFY(ink.height() > e.height() / 2);
}

void TestCallBoard::cachedEqualsReference()
{
    // One board state to paint. The picture field indexes pictures, and resources and callers set
    // the list's size.
    struct Step {
        QSize size;
        int mode;
        bool shaded;
        int resources;
        int callers;
        int seed;
        int picture; // -1 none
        QString name;
        QString callPrefix;
    };
    // The steps change size, mode, shading, names, picture and watermark one after another. The
    // cached board is reused across all of them, so state kept from one step must never leak into
    // the next image.
    const QList<Step> steps{
        {{640, 360}, 0, true, 4, 3, 0, 0, "Vårdcentralen Norrviken", ""},
        {{640, 360}, 0, true, 4, 3, 0, 0, "Vårdcentralen Norrviken", ""}, // warm: same list
        {{640, 360}, 0, true, 5, 2, 9, 0, "Vårdcentralen Norrviken", ""}, // new list, new names
        {{1000, 700}, 0, true, 12, 3, 4, 0, "Vårdcentralen Norrviken", "Från "},
        {{1000, 700}, 0, false, 12, 3, 4, 1, "Vårdcentralen Norrviken", ""}, // new picture, flat
        {{333, 251}, 1, true, 3, 8, 2, 1, "Tandvården", ""},                // portrait, cut off
        {{333, 251}, 1, false, 24, 0, 5, -1, "Tandvården", ""},
        {{900, 500}, 1, true, 6, 2, 7, 2, "", ""},
        {{900, 500}, 2, true, 6, 2, 7, 2, "Ögonkliniken", ""},
        {{900, 500}, 0, true, 24, 8, 1, 2, "Ögonkliniken", ""},
        {{1920, 1080}, 0, true, 2, 8, 3, 1, "Vårdcentralen Norrviken", ""}, // large glyphs
        {{640, 360}, 0, true, 1, 2, 6, 0, "Vårdcentralen", ""},               // one short name: tall boxes
        {{360, 640}, 1, true, 1, 2, 6, 0, "Vårdcentralen", ""},
        {{1920, 1080}, 1, true, 3, 2, 3, 1, "Vårdcentralen Norrviken", ""},
        {{640, 360}, 0, true, 4, 3, 0, 0, "Vårdcentralen Norrviken", ""}, // back to the first
        // The same picture under another watermark, under none, then under
        // the first again.
        {{640, 360}, 0, true, 4, 3, 0, 0, "Tandvården", ""},
        {{640, 360}, 0, true, 0, 0, 0, 0, "Tandvården", ""},
        {{640, 360}, 0, true, 4, 3, 0, 0, "Vårdcentralen Norrviken", ""},
        {{640, 360}, 2, true, 4, 3, 0, 0, "Vårdcentralen Norrviken", ""},
        // Black under the watermark, then without it.
        {{640, 360}, 0, true, 4, 3, 0, -1, "Vårdcentralen Norrviken", ""},
        {{640, 360}, 2, true, 4, 3, 0, -1, "Vårdcentralen Norrviken", ""},
        {{640, 360}, 0, true, 4, 3, 0, -1, "Tandvården", ""},
    };
    // Pictures in different proportions, one larger than most boards, so that scaling both up and
    // down is covered.
    const QList<QImage> pictures{pattern(QSize(160, 120), 1), pattern(QSize(1024, 768), 2), pattern(QSize(90, 300), 3)};
    const QStringList resourceNames{"Anna", "Dr. Berg", "Lindqvist", "Karin", "Barnmorskan", "Olle", "Pia", "Rut",
                                    "Sven", "Tove", "Ulla", "Vera"};

    // One cached board for the whole sequence, while a new reference board is made for each step.
    CallBoard cached;
    for (const Step& st : steps) {
        auto makeList = [&] {
            TCallList list;
            for (int r = 0; r < st.resources; ++r)
                list.push_back(MakeCallWith(resourceNames[(r + st.seed) % resourceNames.size()] + QString::number(st.seed), r + 1,
                                            TColor(0x3070B0u * TColor(r + st.seed + 1)) & 0xFFFFFFu,
                                            (r % 3 == 2) ? 0 : st.callers, st.seed + r));
            return list;
        };
        // Painting writes rectangles into the list, so each board gets its own identical list and
        // the two can be compared afterwards.
        TCallList a = makeList();
        TCallList b = makeList();
        BoardSettings s;
        s.TESKShowMode = st.mode;
        s.FPaintEffect = st.shaded;
        s.FCallPrefix = st.callPrefix;
        s.FConfirmPrefix = QStringLiteral("Kommer: ");
        CallBoard reference;
        for (CallBoard* cb : {&cached, &reference}) {
            cb->setSettings(s);
            cb->setKliniknamn(st.name);
            // A null QImage means no picture at all, which gives a black background.
            cb->setBackgroundPicture(st.picture < 0 ? QImage() : pictures[st.picture]);
            cb->resize(st.size);
            cb->setLongTimeFormat(QStringLiteral("HH:mm:ss"));
        }
        cached.PaintBox1Paint(a, CallBoard::Path::Cached);
        reference.PaintBox1Paint(b, CallBoard::Path::Reference);
        // The pixels must match exactly, and so must every header and call rectangle written back.
        QCOMPARE(cached.image(), reference.image());
        for (std::size_t r = 0; r < a.size(); ++r) {
            QCOMPARE(a[r]->ViewRect, b[r]->ViewRect);
            for (std::size_t t = 0; t < a[r]->CurrentCallList.size(); ++t)
                QCOMPARE(a[r]->CurrentCallList[t]->ViewRect, b[r]->CurrentCallList[t]->ViewRect);
        }
    }
}

namespace {

TCallList scaledList()
{
    // Three resources: one with a red caller under a white header, one with a white caller, and
    // one without calls.
    TCallList list;
    list.push_back(MakeCall(QStringLiteral("mona"), 1, 0xFFFFFF, {{QStringLiteral("rum sex"), 5, 0x0000FF, 45000.3}}));
    list.push_back(MakeCall(QStringLiteral("nora"), 2, 0x00FFFF,
                            {{QStringLiteral("lab"), 6, 0xFFFFFF, 45000.31, 3, QStringLiteral("karin"), 45000.32}}));
    list.push_back(MakeCall(QStringLiteral("olle"), 3, 0xFF00FF));
    return list;
}

// The device pixels of board pixels [a, b) at a ratio.
std::pair<int, int> deviceSpan(int a, int b, qreal ratio)
{
    // llround rounds halves away from zero. At 1.5, board pixel [2, 3) becomes device pixels [3,
    // 5) while [3, 4) becomes [5, 6), so board pixels cover one or two device pixels in turn.
    return {int(std::llround(a * ratio)), int(std::llround(b * ratio))};
}

} // namespace

void TestCallBoard::scaledBoardAtDevicePixels_data()
{
    // The expected device size is each board side times the ratio, rounded. At 1.5, 601 gives
    // 901.5, which rounds to 902, and 401 gives 601.5, which rounds to 602.
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("deviceSize");
    // Odd sizes: a board whose device size at 1.5 is not a whole number.
    // The portrait board is wide enough for background beside its calls.
    QTest::newRow("200 %, landscape") << qreal(2) << 0 << QSize(601, 401) << QSize(1202, 802);
    // The rows board is 1201 wide, so background is left to the right of the call boxes, where the
    // separator is probed.
    QTest::newRow("200 %, portrait") << qreal(2) << 1 << QSize(1201, 401) << QSize(2402, 802);
    QTest::newRow("150 %, landscape") << qreal(1.5) << 0 << QSize(601, 401) << QSize(902, 602);
    QTest::newRow("150 %, portrait") << qreal(1.5) << 1 << QSize(1201, 401) << QSize(1802, 602);
}

void TestCallBoard::scaledBoardAtDevicePixels()
{
    QFETCH(qreal, ratio);
    QFETCH(int, mode);
    QFETCH(QSize, size);
    QFETCH(QSize, deviceSize);
    const QRgb bg = qRgb(10, 20, 30);
    const QRgb inverted = qRgb(245, 235, 225);

    // The same board at 100 %: what the layout must stay.
    TCallList plainList = scaledList();
    // The same board painted at ratio 1 gives the rectangles the scaled boards must reproduce.
    CallBoard plain;
    plain.setSettings(flat(mode));
    plain.setBackgroundPicture(solid(QSize(50, 40), bg));
    plain.resize(size);
    plain.PaintBox1Paint(plainList);

    for (CallBoard::Path path : {CallBoard::Path::Reference, CallBoard::Path::Cached}) {
        TCallList list = scaledList();
        CallBoard cb;
        cb.setSettings(flat(mode));
        cb.setBackgroundPicture(solid(QSize(50, 40), bg));
        cb.resize(size);
        cb.setDevicePixelRatio(ratio);
        cb.PaintBox1Paint(list, path);
        const QImage& img = cb.image();

        // Composed at device resolution, laid out in board pixels.
        QCOMPARE(img.size(), deviceSize);
        QCOMPARE(img.devicePixelRatio(), ratio);
        QCOMPARE(cb.size(), size);
        for (std::size_t r = 0; r < list.size(); ++r) {
            QCOMPARE(list[r]->ViewRect, plainList[r]->ViewRect);
            for (std::size_t t = 0; t < list[r]->CurrentCallList.size(); ++t)
                QCOMPARE(list[r]->CurrentCallList[t]->ViewRect, plainList[r]->CurrentCallList[t]->ViewRect);
        }

        // A box holds its fill, its outline and its text colour and nothing
        // in between (no blurred upscale), and its text has detail finer
        // than a board pixel (no blocky upscale either).
        auto checkBox = [&](const TViewRect& r, TColor fill, TColor outline) {
            const QRgb fillRgb = qrgb(fill);
            const QRgb textRgb = qrgb(ContrastColor(fill));
            const QRgb outlineRgb = qrgb(outline);
            // Clipped to the board, because a box may run past its edge.
            const auto [x0, x1] = deviceSpan(r.Left, std::min(r.Right, size.width()), ratio);
            const auto [y0, y1] = deviceSpan(r.Top, std::min(r.Bottom, size.height()), ratio);
            int text = 0;
            int finerThanABoardPixel = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const QRgb px = img.pixel(x, y);
                    // Only the four colours the test expects may appear; any mixture of two of
                    // them would mean a smoothed upscale.
                    QVERIFY2(px == fillRgb || px == textRgb || px == outlineRgb || px == bg,
                             qPrintable(QStringLiteral("%1 at %2,%3").arg(px, 0, 16).arg(x).arg(y)));
                    text += px == textRgb;
                }
            }
            // Board pixel (bx, by) covers a block of device pixels; in an
            // upscale every block is one colour.
            for (int by = r.Top; by < std::min(r.Bottom, size.height()); ++by) {
                for (int bx = r.Left; bx < std::min(r.Right, size.width()); ++bx) {
                    const auto [dx0, dx1] = deviceSpan(bx, bx + 1, ratio);
                    const auto [dy0, dy1] = deviceSpan(by, by + 1, ratio);
                    const QRgb first = img.pixel(dx0, dy0);
                    bool mixed = false;
                    for (int y = dy0; y < dy1 && !mixed; ++y)
                        for (int x = dx0; x < dx1 && !mixed; ++x)
                            mixed = img.pixel(x, y) != first;
                    finerThanABoardPixel += mixed;
                }
            }
            QVERIFY(text > 0);
            QVERIFY2(finerThanABoardPixel > 0, "the box is a scaled-up board-pixel picture");
        };
        // Checks the header (white fill, white outline), then a red caller and a white caller,
        // both with black outlines.
        checkBox(list[0]->ViewRect, 0xFFFFFF, 0xFFFFFF);
        checkBox(list[0]->CurrentCallList[0]->ViewRect, 0x0000FF, 0x000000);
        checkBox(list[1]->CurrentCallList[0]->ViewRect, 0xFFFFFF, 0x000000);

        // The separator fills exactly the device pixels of its board pixel
        // column (row), inverted, between untouched neighbours.
        for (int r = 0; r < 2; ++r) {
            const TViewRect h = list[r]->ViewRect;
            const TViewRect& below = list[r]->CurrentCallList[0]->ViewRect;
            if (mode == 0) {
                const auto [x0, x1] = deviceSpan(h.Right, h.Right + 1, ratio);
                const int y = int(std::llround((below.Bottom + 10) * ratio)); // background beside it
                // Even at a ratio below 2, the separator's board pixel covers at least one device
                // pixel.
                QVERIFY(x1 > x0);
                for (int x = x0; x < x1; ++x)
                    QCOMPARE(img.pixel(x, y), inverted);
                // The device pixels on either side of the separator are untouched background, so
                // it is exactly one board pixel wide.
                QCOMPARE(img.pixel(x0 - 1, y), bg);
                QCOMPARE(img.pixel(x1, y), bg);
            } else {
                const auto [y0, y1] = deviceSpan(h.Bottom, h.Bottom + 1, ratio);
                const int x = int(std::llround((below.Right + 10) * ratio));
                QVERIFY(y1 > y0);
                for (int y = y0; y < y1; ++y)
                    QCOMPARE(img.pixel(x, y), inverted);
                QCOMPARE(img.pixel(x, y0 - 1), bg);
                QCOMPARE(img.pixel(x, y1), bg);
            }
        }
    }
}

void TestCallBoard::scaledCachedEqualsReference_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shaded");
    QTest::addColumn<int>("picture"); // -1 none
    // Every combination of ratio, layout and shading. Shaded rows use picture 0 and flat rows no
    // picture, which covers a black background too.
    for (qreal ratio : {qreal(2), qreal(1.5), qreal(1.25)})
        for (int mode : {0, 1})
            for (bool shaded : {true, false})
                QTest::addRow("%g, %s, %s", double(ratio), mode == 0 ? "landscape" : "portrait", shaded ? "shaded" : "flat")
                    << ratio << mode << shaded << (shaded ? 0 : -1);
}

void TestCallBoard::scaledCachedEqualsReference()
{
    QFETCH(qreal, ratio);
    QFETCH(int, mode);
    QFETCH(bool, shaded);
    QFETCH(int, picture);
    BoardSettings s;
    s.TESKShowMode = mode;
    s.FPaintEffect = shaded;
    s.FConfirmPrefix = QStringLiteral("Kommer: ");
    const QStringList names{"Anna", "Dr. Berg", "Lindqvist", "Karin", "Barnmorskan"};
    auto makeList = [&] {
        TCallList list;
        for (int r = 0; r < names.size(); ++r)
            list.push_back(MakeCallWith(names[r], r + 1, TColor(0x3070B0u * TColor(r + 1)) & 0xFFFFFFu, r == 2 ? 0 : 3, r));
        return list;
    };
    CallBoard cached;
    CallBoard reference;
    TCallList a = makeList();
    TCallList b = makeList();
    for (CallBoard* cb : {&cached, &reference}) {
        cb->setSettings(s);
        cb->setKliniknamn(QStringLiteral("Vårdcentralen Norrviken"));
        cb->setBackgroundPicture(picture < 0 ? QImage() : pattern(QSize(160, 120), 1));
        // An odd size, so the device size is fractional at every ratio.
        cb->resize(QSize(641, 361));
        cb->setLongTimeFormat(QStringLiteral("HH:mm:ss"));
        cb->setDevicePixelRatio(ratio);
    }
    cached.PaintBox1Paint(a, CallBoard::Path::Cached);
    // The second paint reuses what the first stored on the cached board and must still match the
    // reference.
    cached.PaintBox1Paint(a, CallBoard::Path::Cached); // warm
    reference.PaintBox1Paint(b, CallBoard::Path::Reference);
    QCOMPARE(cached.image(), reference.image());
    // At 1.25, 641 * 1.25 = 801.25 gives 801 and 361 * 1.25 = 451.25 gives 451.
    QCOMPARE(cached.image().size(), QSize(int(std::llround(641 * ratio)), int(std::llround(361 * ratio))));

    // Back to 100 %: the board is the board-pixel one again.
    TCallList c = makeList();
    CallBoard plain;
    plain.setSettings(s);
    plain.setKliniknamn(QStringLiteral("Vårdcentralen Norrviken"));
    plain.setBackgroundPicture(picture < 0 ? QImage() : pattern(QSize(160, 120), 1));
    plain.resize(QSize(641, 361));
    plain.setLongTimeFormat(QStringLiteral("HH:mm:ss"));
    plain.PaintBox1Paint(c, CallBoard::Path::Reference);
    // Setting ratio 1 again on the same cached board must give exactly the board-pixel image, with
    // no stored device-resolution state left behind.
    cached.setDevicePixelRatio(1);
    cached.PaintBox1Paint(a, CallBoard::Path::Cached);
    QCOMPARE(cached.image().devicePixelRatio(), qreal(1));
    QCOMPARE(cached.image(), plain.image());
}

void TestCallBoard::stackFit_data()
{
    // The columns give the proportional extent, the length available, the busiest stack, the
    // readable floor and whether the board is filled, followed by the expected extent and number
    // of places.
    QTest::addColumn<int>("extent");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("busiest");
    QTest::addColumn<int>("floor");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<int>("expectedExtent");
    QTest::addColumn<int>("expectedPlaces");

    // (extent + 1) * (busiest + 1) <= length: nothing changes.
    QTest::newRow("fits") << 100 << 650 << 4 << 36 << false << 100 << 5;
    QTest::newRow("fits exactly") << 99 << 600 << 5 << 36 << false << 99 << 5;
    QTest::newRow("no calls") << 350 << 650 << 0 << 36 << false << 350 << 0;
    QTest::newRow("no calls, header past the edge") << 700 << 650 << 0 << 36 << false << 700 << 0;
    // 101 * 6 = 606 exceeds 604, so the extent shrinks to 604 / 6 - 1 = 99.
    QTest::newRow("one pixel short") << 100 << 604 << 5 << 36 << false << 99 << 5;
    // 351 * 3 = 1053 exceeds 650, so the extent shrinks to 650 / 3 - 1 = 215, and both calls get a
    // place.
    QTest::newRow("short name, two calls") << 350 << 650 << 2 << 36 << false << 215 << 2;
    // 650 / 61 - 1 = 9 is below the floor, so the extent is 36. Places are then 16, since 37 * 17
    // = 629 fits and 37 * 18 = 666 does not.
    QTest::newRow("down to the floor") << 100 << 650 << 60 << 36 << false << 36 << 16;
    // An extent already below the floor is kept at 20, and 21 * 30 = 630 fits 650, which gives 29
    // places.
    QTest::newRow("already below the floor") << 20 << 650 << 60 << 36 << false << 20 << 29;
    // A floor past half the length gives way there: one box, the header's
    // next, lies wholly on the board.
    QTest::newRow("tiny board") << 100 << 30 << 3 << 36 << false << 14 << 1;
    QTest::newRow("floor one past half") << 300 << 400 << 2 << 200 << false << 199 << 1;
    QTest::newRow("floor at half") << 300 << 400 << 2 << 199 << false << 199 << 1;
    // The floor of 520 gives way to 400 / 2 - 1 = 199.
    QTest::newRow("floor wider than the board") << 498 << 400 << 3 << 520 << false << 199 << 1;
    QTest::newRow("floor wider than the board, one call") << 498 << 400 << 1 << 520 << false << 199 << 1;
    // 2 / 2 - 1 = 0, so the single box has extent 0 and (0 + 1) * 2 = 2 uses the whole length.
    QTest::newRow("board of two pixels") << 10 << 2 << 1 << 36 << false << 0 << 1;
    // Filling splits the length into quarters: 650 / 4 - 1 = 161, and 162 * 4 = 648 leaves room
    // for 3 places.
    QTest::newRow("fill: few calls, a quarter each") << 40 << 650 << 1 << 36 << true << 161 << 3;
    // Three calls also give quarters: 800 / 4 - 1 = 199.
    QTest::newRow("fill: three calls share it") << 40 << 800 << 3 << 36 << true << 199 << 3;
    QTest::newRow("fill: many calls as without") << 100 << 650 << 60 << 36 << true << 36 << 16;
    // With no calls a filled board still reports 3 places at the quarter extent.
    QTest::newRow("fill: no calls") << 40 << 800 << 0 << 36 << true << 199 << 3;
    // Filling never gives less than the plain layout, nor a box in which a
    // caller's name is less than readable while the calls have room for it.
    QTest::newRow("fill: a short name with one call, as without") << 350 << 650 << 1 << 36 << true << 324 << 1;
    // The floor of 361 exceeds the quarter of 1200 / 4 - 1 = 299 and wins. 362 * 3 = 1086 fits,
    // which gives 2 places.
    QTest::newRow("fill: a floor past the quarter") << 150 << 1200 << 1 << 361 << true << 361 << 2;
    // 421 * 3 exceeds 1200, and 1200 / 3 - 1 = 399 sits below the floor of 420. It is still kept,
    // so both calls have a place.
    QTest::newRow("fill: a floor past the quarter, every call keeps its place")
        << 150 << 1200 << 2 << 420 << true << 399 << 2;
    // Five calls shrink the extent to 1200 / 6 - 1 = 199, below the floor of 420, so the floor
    // wins. Since 421 * 2 = 842 fits and 421 * 3 does not, one place is left.
    QTest::newRow("fill: a floor past the quarter, shrunk as without") << 500 << 1200 << 5 << 420 << true << 420 << 1;
    // No calls and a header of 350, larger than the quarter of 161: the header's extent stays.
    QTest::newRow("fill: no calls, a header larger than a quarter") << 350 << 650 << 0 << 36 << true << 350 << 0;
}

void TestCallBoard::stackFit()
{
    QFETCH(int, extent);
    QFETCH(int, length);
    QFETCH(int, busiest);
    QFETCH(int, floor);
    QFETCH(bool, fill);
    QFETCH(int, expectedExtent);
    QFETCH(int, expectedPlaces);
    const StackFit fit = FitStack(extent, length, busiest, floor, fill);
    QCOMPARE(fit.extent, expectedExtent);
    // A zero in the table means the count is not pinned for that row.
    if (expectedPlaces > 0)
        QCOMPARE(fit.places, qint64(expectedPlaces));
    // At least one place is reported even when there are no calls.
    QVERIFY(fit.places >= 1);
    // The header and the boxes it has places for, the last of which may be
    // the "+N väntande" box, all lie on the board.
    if (busiest > 0)
        QVERIFY((qint64(fit.extent) + 1) * (fit.places + 1) <= length);
}

namespace {

// Resources named in `names`, each with the number of calls `callers` gives.
TCallList namedList(const QStringList& names, const QList<int>& callers)
{
    // Colours vary per resource as in cachedEqualsReference, and callers[i] sets how many calls
    // resource i has.
    TCallList list;
    for (int i = 0; i < names.size(); ++i)
        list.push_back(MakeCallWith(names[i], i + 1, TColor(0x3070B0u * TColor(i + 1)) & 0xFFFFFFu, callers[i], i));
    return list;
}

} // namespace

void TestCallBoard::everyCallShownOrCounted_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("board");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("callers");
    QTest::addColumn<bool>("showAll");
    // False means that at least one overflow box must appear.
    QTest::addColumn<bool>("allShown"); // no "+N väntande" box expected
    QTest::addColumn<QString>("firstCaller"); // in place of the first resource's first caller's name

    // A long first name gives a wide header, which pushes the call boxes in rows toward the
    // board's right edge.
    const QStringList five{"Undersköterska Märta Ödlund", "Dr. Berg", "Lindqvist", "Karin", "Barnmorskan"};
    QTest::newRow("rows, long names") << 1 << QSize(1200, 650) << five << QList<int>{2, 1, 3, 0, 1} << true << true << QString();
    QTest::newRow("rows, long names, portrait screen")
        << 1 << QSize(1080, 1920) << five << QList<int>{2, 1, 3, 0, 1} << true << true << QString();
    QTest::newRow("columns, a single short name") << 0 << QSize(1200, 650) << QStringList{"Dr. Berg"} << QList<int>{2}
                                                  << true << true << QString();
    QTest::newRow("columns, two short names") << 0 << QSize(1200, 650) << QStringList{"Dr. Berg", "Pia"}
                                              << QList<int>{3, 1} << true << true << QString();
    // Sixty calls cannot fit in a 650-high column, so an overflow box must appear.
    QTest::newRow("columns, 60 calls") << 0 << QSize(1200, 650) << QStringList{"Dr. Berg", "Barnmorskan", "Pia"}
                                       << QList<int>{60, 2, 0} << true << false << QString();
    QTest::newRow("rows, 60 calls") << 1 << QSize(1200, 650) << QStringList{"Dr. Berg", "Barnmorskan"}
                                    << QList<int>{60, 2} << true << false << QString();
    QTest::newRow("columns, 12 calls") << 0 << QSize(640, 480) << QStringList{"rum", "lab"} << QList<int>{12, 0}
                                       << true << true << QString();
    // Ten calls in a row on a 640-wide board do not all fit.
    QTest::newRow("rows, 10 calls") << 1 << QSize(640, 480) << QStringList{"rum", "lab"} << QList<int>{0, 10} << true
                                    << false << QString();
    QTest::newRow("AlwaysShowAll 0, columns")
        << 0 << QSize(800, 600) << QStringList{"a", "bb", "ccc", "dddd", "eeeee"} << QList<int>{0, 0, 0, 2, 1} << false
        << true << QString();
    QTest::newRow("AlwaysShowAll 0, rows") << 1 << QSize(800, 600) << QStringList{"a", "bb", "ccc", "dddd"}
                                           << QList<int>{0, 0, 2, 1} << false << true << QString();
    // A caller's name wider at the readable size than half the board: the
    // rows shrink no further than half the width, so that the call, or the
    // box that counts them, still lies on the board.
    const QString wide = QStringLiteral("Vårdrum Öst, säng 3, patient behöver hjälp till toaletten snarast möjligt tack");
    // The wide caller name exceeds half of the 400-wide board. With three calls, some must be
    // counted rather than drawn.
    QTest::newRow("rows, a name wider than the board") << 1 << QSize(400, 300) << QStringList{"Dr. Berg", "Pia"}
                                                       << QList<int>{3, 1} << true << false << wide;
    QTest::newRow("rows, a wide name, one call each") << 1 << QSize(400, 300) << QStringList{"Dr. Berg", "Pia"}
                                                      << QList<int>{1, 1} << true << true << wide;
    QTest::newRow("rows, a wide name, portrait screen") << 1 << QSize(1080, 1920) << QStringList{"Dr. Berg", "Pia"}
                                                        << QList<int>{3, 1} << true << false << wide;
    QTest::newRow("rows, a wide name, small screen") << 1 << QSize(640, 480) << QStringList{"Dr. Berg", "Pia", "Bo"}
                                                     << QList<int>{2, 1, 0} << true << false << wide;
}

void TestCallBoard::everyCallShownOrCounted()
{
    // Every call of a resource on the board is drawn wholly on it, or
    // counted in that resource's "+N väntande" box, which is on it too; no
    // call is lost past an edge. The cached board stays the reference's.
    QFETCH(int, mode);
    QFETCH(QSize, board);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, callers);
    QFETCH(bool, showAll);
    QFETCH(bool, allShown);
    QFETCH(QString, firstCaller);

    BoardSettings s = flat(mode);
    s.ShowingAlwaysShowAll = showAll;
    TCallList list = namedList(names, callers);
    TCallList literal = namedList(names, callers);
    // Both lists are renamed before painting, so both boards lay out the same names.
    if (!firstCaller.isEmpty()) {
        for (TCallList* l : {&list, &literal})
            (*l)[0]->CurrentCallList[0]->CallerName = firstCaller;
    }
    CallBoard cb;
    CallBoard reference;
    for (CallBoard* b : {&cb, &reference}) {
        b->setSettings(s);
        b->setLongTimeFormat(QStringLiteral("HH:mm:ss"));
        b->resize(board);
    }
    cb.PaintBox1Paint(list, CallBoard::Path::Cached);
    reference.PaintBox1Paint(literal, CallBoard::Path::Reference);
    // The cached board must match the reference even when calls overflow.
    QCOMPARE(cb.image(), reference.image());

    const std::vector<OverflowBox>& overflow = cb.overflowBoxes();
    // An overflow box appears exactly when some call is not drawn, and both paths agree on how
    // many.
    QCOMPARE(overflow.empty(), allShown);
    QCOMPARE(reference.overflowBoxes().size(), overflow.size());
    // The height of an empty string is the line height at size 10, used as the readable height of
    // a line.
    const int h10 = TextExtent(BoardFont(kFace, 10), QString()).height();
    // In rows the widest caller's name of the resources shown, at 10 pt.
    int w10 = 0;
    // Only callers of resources that get a slot count toward the widest name.
    for (const auto& call : list) {
        if (showAll || !call->CurrentCallList.empty())
            for (const auto& caller : call->CurrentCallList)
                w10 = std::max(w10, TextExtent(BoardFont(kFace, 10), caller->CallerName).width());
    }
    int slot = 0;
    for (std::size_t r = 0; r < list.size(); ++r) {
        const TCallObject& c = *list[r];
        QCOMPARE(c.ViewRect, literal[r]->ViewRect);
        if (!showAll && c.CurrentCallList.empty()) {
            QCOMPARE(c.ViewRect, TViewRect{}); // no slot, nothing to hit
            continue;
        }
        QVERIFY2(inside(c.ViewRect, board), qPrintable(QStringLiteral("header of %1").arg(c.CallName)));
        // The slots lie side by side, in list order.
        if (mode == 0)
            QCOMPARE(c.ViewRect.Left, (c.ViewRect.Right) * slot / (slot + 1) + 1);
        else
            QCOMPARE(c.ViewRect.Top, (c.ViewRect.Bottom) * slot / (slot + 1) + 1);
        ++slot;
        const OverflowBox* box = nullptr;
        // Each resource's overflow box is found by the resource's CallLopnr.
        for (const OverflowBox& b : overflow)
            if (b.CallLopnr == c.CallLopnr)
                box = &b;
        qsizetype hidden = 0;
        for (const auto& caller : c.CurrentCallList) {
            // An empty rectangle means the call was not drawn, so it must be listed in the box, in
            // the same order, at the next index.
            if (caller->ViewRect == TViewRect{}) {
                QVERIFY2(box, qPrintable(caller->CallerName + QStringLiteral(" neither shown nor counted")));
                QCOMPARE(box->hiddenCallers.value(hidden++), caller->CallerName);
                continue;
            }
            QVERIFY2(inside(caller->ViewRect, board), qPrintable(caller->CallerName + QStringLiteral(" off the board")));
            // Readable: a column's box holds two lines at 10 pt, a row's
            // box the widest name at 10 pt unless that is wider than half
            // the board, which is as wide as a box after the header gets.
            if (mode == 0)
                QVERIFY(caller->ViewRect.Bottom - caller->ViewRect.Top - 2 >= 2 * (h10 + 1));
            else
                QVERIFY(caller->ViewRect.Right - caller->ViewRect.Left >= std::min(w10, board.width() / 2));
        }
        if (box) {
            // The box lists exactly the calls that were not drawn.
            QCOMPARE(box->hiddenCallers.size(), hidden);
            QVERIFY(inside(box->ViewRect, board));
            QCOMPARE(box->CallName, c.CallName);
            // In its resource's colour, with its text in the contrast colour.
            const QRgb fill = qrgb(c.CallColour);
            const QRgb ink = qrgb(ContrastColor(c.CallColour));
            const TViewRect& v = box->ViewRect;
            int filled = 0;
            int text = 0;
            for (int y = v.Top; y < v.Bottom; ++y)
                for (int x = v.Left; x < v.Right; ++x) {
                    filled += cb.image().pixel(x, y) == fill;
                    text += cb.image().pixel(x, y) == ink;
                }
            QVERIFY(filled > (v.Right - v.Left) * (v.Bottom - v.Top) / 4);
            QVERIFY(text > 0);
        }
    }
}

void TestCallBoard::firstBoxLikeTheRest_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("board");
    QTest::addColumn<int>("resources");
    // fill turns on setFillBoard, so filled boards are checked as well.
    QTest::addColumn<bool>("fill");
    // Boards on which the header's font is larger than a call's box takes,
    // so that the first call's text is shrunk from it: each of these drew
    // its first box at a smaller size than the rest while the shrink
    // settled for the first size that fitted.
    QTest::newRow("columns, demo board size, one resource") << 0 << QSize(1200, 650) << 1 << false;
    QTest::newRow("columns, demo board size, two resources, filled") << 0 << QSize(1200, 650) << 2 << true;
    QTest::newRow("columns, demo board size, many resources") << 0 << QSize(1200, 650) << 8 << false;
    QTest::newRow("columns, 1024x768") << 0 << QSize(1024, 768) << 3 << false;
    QTest::newRow("columns, 1366x768") << 0 << QSize(1366, 768) << 4 << false;
    QTest::newRow("columns, 800x600, filled") << 0 << QSize(800, 600) << 3 << true;
    QTest::newRow("columns, 1080p") << 0 << QSize(1920, 1080) << 7 << false;
    QTest::newRow("columns, 1080p, one resource, filled") << 0 << QSize(1920, 1080) << 1 << true;
    QTest::newRow("rows, demo board size") << 1 << QSize(1200, 650) << 3 << false;
    QTest::newRow("rows, demo board size, filled") << 1 << QSize(1200, 650) << 4 << true;
    QTest::newRow("rows, 1280x720") << 1 << QSize(1280, 720) << 7 << false;
    QTest::newRow("rows, 640x480") << 1 << QSize(640, 480) << 2 << false;
}

void TestCallBoard::firstBoxLikeTheRest()
{
    // Three calls alike in all but their number: every box shows the same
    // pixels, the first as well.
    QFETCH(int, mode);
    QFETCH(QSize, board);
    QFETCH(int, resources);
    QFETCH(bool, fill);
    TCallList list;
    const QStringList names{"Anna Lind", "Dr. Berg", "Lindqvist", "Karin", "Barnmorskan", "Olle Sten", "Pia",
                            "Rut Holm", "Sven"};
    // Every resource gets three calls with the same caller name, colour and the same value in the
    // fourth field; only their numbers 1 to 3 differ.
    for (int r = 0; r < resources; ++r) {
        const QString caller = QStringLiteral("Mottagning 3");
        list.push_back(MakeCall(names[r % names.size()], r + 1, 0x00C000,
                                {{caller, 1, 0xFFFFFF, 45000.5}, {caller, 2, 0xFFFFFF, 45000.5},
                                 {caller, 3, 0xFFFFFF, 45000.5}}));
    }
    CallBoard cb;
    BoardSettings s = flat(mode);
    cb.setSettings(s);
    cb.setFillBoard(fill);
    cb.setLongTimeFormat(QStringLiteral("HH:mm:ss"));
    cb.resize(board);
    cb.PaintBox1Paint(list);
    const QImage& img = cb.image();
    for (const auto& call : list) {
        auto inner = [&](const TViewRect& r) {
            // A QRect built from two corner points includes both, so the crop runs from Left + 3
            // to Right - 4 and Top + 3 to Bottom - 4. This keeps the outline and corners out of
            // the comparison.
            return img.copy(QRect(QPoint(r.Left + 3, r.Top + 3), QPoint(r.Right - 4, r.Bottom - 4)));
        };
        const QImage first = inner(call->CurrentCallList[0]->ViewRect);
        // The second and third boxes must be identical inside, and the first must match them too.
        QCOMPARE(inner(call->CurrentCallList[1]->ViewRect), inner(call->CurrentCallList[2]->ViewRect));
        QCOMPARE(first, inner(call->CurrentCallList[1]->ViewRect));
    }
}

void TestCallBoard::fillBoard_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("board");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("callers");
    QTest::addColumn<QString>("firstCaller"); // in place of the first resource's first caller's name
    // Zero means the expected extent comes from the widest caller name at size 10 rather than from
    // the table.
    QTest::addColumn<int>("extent"); // V in columns, U in rows; 0: the readable floor decides
    QTest::addColumn<bool>("asWithout"); // the plain layout is already as large

    // One call splits the height into quarters: 650 / 4 - 1 = 161.
    QTest::newRow("columns, one call: a quarter") << 0 << QSize(1200, 650) << QStringList{"Undersköterska Märta Ödlund", "Pia"}
                                                  << QList<int>{1, 0} << QString() << 650 / 4 - 1 << false;
    QTest::newRow("columns, three calls share the height")
        << 0 << QSize(1200, 800) << QStringList{"Anna Lind", "Dr. Berg", "Lindqvist", "Karin", "Barnmorskan"}
        << QList<int>{3, 1, 2, 0, 1} << QString() << 800 / 4 - 1 << false;
    // Five calls share the height instead: 650 / 6 - 1 = 107.
    QTest::newRow("columns, five calls share the height")
        << 0 << QSize(1200, 650) << QStringList{"Anna Lind", "Dr. Berg", "Lindqvist", "Karin", "Barnmorskan"}
        << QList<int>{5, 1, 2, 0, 1} << QString() << 650 / 6 - 1 << false;
    // A short name alone makes the boxes larger than a quarter: filling
    // leaves them so.
    QTest::newRow("columns, a short name with one call") << 0 << QSize(1200, 650) << QStringList{"Dr. Berg"}
                                                         << QList<int>{1} << QString() << 650 / 2 - 1 << true;
    // The names' proportions give more than a quarter: shrunk to let the
    // two calls fit, the boxes are still larger than a quarter, and stay so.
    QTest::newRow("rows, two calls: as without") << 1 << QSize(1200, 650) << QStringList{"Dr. Berg", "Pia"}
                                                 << QList<int>{2, 1} << QString() << 1200 / 3 - 1 << true;
    // Three calls split the 1920 width into quarters: 1920 / 4 - 1 = 479.
    QTest::newRow("rows, three calls share the width")
        << 1 << QSize(1920, 1080) << QStringList{"Pia", "Bo", "Ulla", "Sven", "Tove", "Vera", "Rut", "Olle"}
        << QList<int>{3, 1, 0, 2, 1, 0, 0, 1} << QString() << 1920 / 4 - 1 << false;
    // A caller's name wider at the readable size than a quarter of the
    // width: the boxes grow past the quarter to hold it.
    QTest::newRow("rows, a long caller name")
        << 1 << QSize(1200, 650) << QStringList{"Pia", "Bo", "Ulla", "Sven", "Tove", "Vera", "Rut", "Olle"}
        << QList<int>{1, 1, 0, 1, 0, 0, 0, 1}
        << QStringLiteral("Vårdrum Öst, säng 3, patienten behöver hjälp till toaletten") << 0 << false;
}

void TestCallBoard::fillBoard()
{
    QFETCH(int, mode);
    QFETCH(QSize, board);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, callers);
    QFETCH(QString, firstCaller);
    QFETCH(int, extent);
    QFETCH(bool, asWithout);
    // Three identical lists: one for the cached path, one for the reference and one for the plain
    // board without filling.
    TCallList list = namedList(names, callers);
    TCallList literal = namedList(names, callers);
    TCallList plainList = namedList(names, callers);
    if (!firstCaller.isEmpty()) {
        for (TCallList* l : {&list, &literal, &plainList})
            (*l)[0]->CurrentCallList[0]->CallerName = firstCaller;
    }
    CallBoard cb;
    CallBoard reference;
    CallBoard plain; // without the setting
    for (CallBoard* b : {&cb, &reference, &plain}) {
        b->setSettings(flat(mode));
        // Only the plain board leaves filling off, and fillsBoard must report that.
        b->setFillBoard(b != &plain);
        b->setLongTimeFormat(QStringLiteral("HH:mm:ss"));
        b->resize(board);
    }
    QVERIFY(!plain.fillsBoard());
    cb.PaintBox1Paint(list, CallBoard::Path::Cached);
    reference.PaintBox1Paint(literal, CallBoard::Path::Reference);
    // The plain board paints through the default path; only its rectangles and image are compared.
    plain.PaintBox1Paint(plainList);
    QCOMPARE(cb.image(), reference.image());
    // When the plain layout is already as large as filling would make it, filling must change
    // nothing; otherwise the image must change.
    if (asWithout)
        QCOMPARE(cb.image(), plain.image());
    else
        QVERIFY(cb.image() != plain.image());
    // Along the calls' direction: a column's height, a row's width.
    auto along = [mode](const TViewRect& r) { return mode == 0 ? r.Bottom - r.Top : r.Right - r.Left; };
    // In rows a caller's name at the readable size fits its box.
    int widest = 0;
    for (const auto& call : list)
        for (const auto& caller : call->CurrentCallList)
            widest = std::max(widest, TextExtent(BoardFont(kFace, 10), caller->CallerName).width());
    if (extent == 0) {
        // The floor is one more than the widest name at size 10, and it must exceed the quarter
        // for the row to test what it claims.
        extent = widest + 1;
        QVERIFY2(extent > (mode == 0 ? board.height() : board.width()) / 4 - 1, "the floor lies past the quarter");
    }
    // The first header's height in columns, or width in rows, equals the expected extent.
    QCOMPARE(along(list[0]->ViewRect), extent);
    for (std::size_t r = 0; r < list.size(); ++r) {
        for (std::size_t t = 0; t < list[r]->CurrentCallList.size(); ++t) {
            const TViewRect& box = list[r]->CurrentCallList[t]->ViewRect;
            QCOMPARE(box, literal[r]->CurrentCallList[t]->ViewRect);
            QVERIFY(inside(box, board));
            // A box as large as the rule gives, and never smaller than
            // without the setting.
            QCOMPARE(along(box), extent + (mode == 0 ? 2 : 1));
            QVERIFY(along(box) >= along(plainList[r]->CurrentCallList[t]->ViewRect));
            if (mode == 1)
                QVERIFY(box.Right - box.Left >= widest);
        }
    }
}

// Generates main() to run the TestCallBoard slots. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestCallBoard)
#include "test_callboard.moc"
