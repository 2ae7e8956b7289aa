/*
 * Tests the night mode from several sides. A NightMode is given a clock callable, so each test
 * sets the time itself and calls tick() instead of waiting for a timer. The tests cover how the
 * from/to times are read and how the window wraps past midnight, the lowest levels allowed at
 * night, and the nightChanged signal. They also check that dimming changes only the board's shown
 * image, that the speech engine's volume is applied again when the engine is recreated, and how
 * the settings layers and the server's shared copy decide whether night is off for this display.
 */
#include "BoardLists.h"
#include "FakeServer.h"
#include "FakeSpeechBackend.h"
#include "RecordingMessages.h"
#include "TempSettings.h"

#include "common/NightMode.h"
#include "common/WallSettings.h"
#include "protocol/Framing.h"
#include "display/board/CallBoardWidget.h"
#include "speech/SpeechEngine.h"
#include "sysreg/WallPage.h"

#include <QCheckBox>
#include <QtTest>

using namespace tesk;
using namespace tesk::test;

namespace {

// Fills in only the night fields. The default 40 and 30 are the levels that nightByTheClock
// expects whenever a row is night.
WallSettings night(const QString& from, const QString& to, int brightness = 40, int volume = 30)
{
    WallSettings w;
    w.NightFrom = from;
    w.NightTo = to;
    w.NightBrightness = brightness;
    w.NightVolume = volume;
    return w;
}

// Places the time on one fixed day, so the clock that is handed to NightMode gives the same answer
// on every run.
QDateTime at(const QString& hhmm)
{
    return QDateTime(QDate(2026, 12, 10), QTime::fromString(hhmm, QStringLiteral("HH:mm")));
}

} // namespace

class TestNightMode : public QObject {
    Q_OBJECT
private slots:
    void nightByTheClock_data();
    void nightByTheClock();
    void nightIsNeverDarkOrSilent_data();
    void nightIsNeverDarkOrSilent();
    void nightComesAndGoesOnTheMinute();
    void boardDimmedCallsStillShown();
    void speechQuieterAtNight();
    void nightOffIsThisDisplaysOwn_data();
    void nightOffIsThisDisplaysOwn();
};

// The window includes its start minute and excludes its end minute: 22–06 is night at 22:00 but
// day at 06:00. When from is later than to, the window wraps past midnight.
void TestNightMode::nightByTheClock_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("isNight");
    // Across midnight.
    QTest::newRow("22-06 at 21:59") << "22:00" << "06:00" << "21:59" << false;
    QTest::newRow("22-06 at 22:00") << "22:00" << "06:00" << "22:00" << true;
    QTest::newRow("22-06 at 23:30") << "22:00" << "06:00" << "23:30" << true;
    QTest::newRow("22-06 at 00:00") << "22:00" << "06:00" << "00:00" << true;
    QTest::newRow("22-06 at 05:59") << "22:00" << "06:00" << "05:59" << true;
    QTest::newRow("22-06 at 06:00") << "22:00" << "06:00" << "06:00" << false;
    QTest::newRow("22-06 at 12:00") << "22:00" << "06:00" << "12:00" << false;
    // Within a day.
    QTest::newRow("12:30-13:15 at 12:29") << "12:30" << "13:15" << "12:29" << false;
    QTest::newRow("12:30-13:15 at 12:30") << "12:30" << "13:15" << "12:30" << true;
    QTest::newRow("12:30-13:15 at 13:14") << "12:30" << "13:15" << "13:14" << true;
    QTest::newRow("12:30-13:15 at 13:15") << "12:30" << "13:15" << "13:15" << false;
    QTest::newRow("12:30-13:15 at 23:00") << "12:30" << "13:15" << "23:00" << false;
    // As the dialog stores them (a colon would not survive the server's copy).
    QTest::newRow("22.00-06.00 at 23:00") << "22.00" << "06.00" << "23:00" << true;
    // Off.
    QTest::newRow("both empty") << "" << "" << "23:00" << false;
    QTest::newRow("end missing") << "22:00" << "" << "23:00" << false;
    // A comma is not accepted as a separator, and any time that cannot be read turns night off
    // instead of guessing.
    QTest::newRow("not a time") << "22,00" << "06:00" << "23:00" << false;
    QTest::newRow("hour out of range") << "25:00" << "06:00" << "03:00" << false;
    // Equal times count as off, not as a window that lasts the whole day.
    QTest::newRow("equal times") << "06:00" << "06:00" << "06:00" << false;
    // A one-digit hour is still read as a time.
    QTest::newRow("one-digit hour") << "7:05" << "9:00" << "08:00" << true;
}

void TestNightMode::nightByTheClock()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, now);
    QFETCH(bool, isNight);
    // The lambda captures the row's now by reference and turns it into a fixed clock reading.
    NightMode mode([&] { return at(now); });
    mode.setSettings(night(from, to));
    QCOMPARE(mode.isNight(), isNight);
    // Day levels are always 100 %, whatever night levels are stored.
    QCOMPARE(mode.brightness(), isNight ? 40 : 100);
    QCOMPARE(mode.volume(), isNight ? 30 : 100);
}

void TestNightMode::nightIsNeverDarkOrSilent_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("used");
    // Stored levels below the floor are raised to MinimumNightPercent. A stored 11 passes through
    // unchanged, so the floor is at most 11.
    QTest::newRow("0 %") << 0 << NightMode::MinimumNightPercent;
    QTest::newRow("negative") << -20 << NightMode::MinimumNightPercent;
    QTest::newRow("just above the floor") << 11 << 11;
}

// A call must still be seen and heard at night.
void TestNightMode::nightIsNeverDarkOrSilent()
{
    QFETCH(int, stored);
    QFETCH(int, used);
    NightMode mode([] { return at(QStringLiteral("23:00")); });
    mode.setSettings(night(QStringLiteral("22:00"), QStringLiteral("06:00"), stored, stored));
    QVERIFY(mode.isNight());
    QCOMPARE(mode.brightness(), used);
    QCOMPARE(mode.volume(), used);
}

void TestNightMode::nightComesAndGoesOnTheMinute()
{
    QDateTime now = at(QStringLiteral("21:59"));
    // The clock captures now by reference, so assigning to now before tick() moves time for the
    // mode.
    NightMode mode([&] { return now; });
    QSignalSpy spy(&mode, &NightMode::nightChanged);
    mode.setSettings(night(QStringLiteral("22:00"), QStringLiteral("06:00")));
    QVERIFY(mode.timerActive());
    // Setting the times at 21:59 leaves it day, so no signal is sent yet; nightChanged is sent
    // only when the state flips.
    QCOMPARE(spy.count(), 0);
    now = at(QStringLiteral("22:00"));
    mode.tick();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).toBool(), true);
    // 22:00 plus 8 hours is 06:00, the end minute, which is day again.
    now = now.addSecs(8 * 3600); // 06:00 next morning
    mode.tick();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toBool(), false);
    // Switched off: no timer, day levels.
    mode.setSettings(WallSettings{});
    QVERIFY(!mode.timerActive());
    QCOMPARE(mode.brightness(), 100);
}

void TestNightMode::boardDimmedCallsStillShown()
{
    TCallList list;
    list.push_back(MakeCall(QStringLiteral("doktor anna"), 11, 0xFFFFFF,
                            {{QStringLiteral("rum ett"), 101, 0xFFFFFF, 45000.3}}));
    RecordingMessages messages;
    CallBoardWidget board(list, messages, [](const QString&) { return true; });
    BoardSettings s;
    s.FPaintEffect = false;
    board.setBoardSettings(s);
    board.resize(600, 400);
    board.PaintBox1Paint();
    const QImage day = board.shownImage();
    const TViewRect& r = list[0]->CurrentCallList[0]->ViewRect;
    // Samples 3 pixels inside the call's box, which is painted in its white colour.
    const QPoint inBox(r.Left + 3, r.Top + 3);
    QCOMPARE(day.pixelColor(inBox), QColor(Qt::white));

    board.setBrightness(40);
    const QImage dimmed = board.shownImage();
    // White at 40 %, the call still there.
    const QColor c = dimmed.pixelColor(inBox);
    // 255 × 40 % = 102, with ±1 allowed for rounding. Equal channels show that the white is dimmed
    // without taking on a tint.
    QVERIFY2(qAbs(c.red() - 102) <= 1 && c.red() == c.green() && c.green() == c.blue(),
             qPrintable(c.name()));
    // Dimming affects only the shown image, so returning to 100 % gives back the day image
    // exactly.
    QCOMPARE(board.boardImage(), day); // the composed board is the day's

    board.setBrightness(100);
    QCOMPARE(board.shownImage(), day);
}

void TestNightMode::speechQuieterAtNight()
{
    auto script = std::make_shared<FakeSpeechBackend::Script>();
    script->voices = {{QStringLiteral("Alva"), QLocale(QLocale::Swedish, QLocale::Sweden)}};
    TempSettings temp;
    RecordingMessages messages;
    SpeechService speech(temp.settings(), messages, FakeSpeechBackend::factory(script));
    speech.Recreate();
    QVERIFY(speech.engine());
    // A day volume of 100 makes no volume call to the backend at all.
    QVERIFY(script->volumes.isEmpty()); // full volume by day: nothing set
    speech.setVolume(30);
    QCOMPARE(script->volumes, QList<int>{30});
    // An engine made at night starts quiet, and still speaks.
    speech.Recreate();
    // Recreate builds a new engine and applies the stored 30 to it, so the list grows to {30, 30}.
    QCOMPARE(script->volumes, (QList<int>{30, 30}));
    speech.say(QStringLiteral("Rum 3 kallar"));
    QCOMPARE(script->spoken.size(), 1);
    speech.setVolume(100);
    QCOMPARE(script->volumes.last(), 100);
}

void TestNightMode::nightOffIsThisDisplaysOwn_data()
{
    // The server's shared copy holds the times another display saved.
    // In this display's own layer; "-": nothing; "page": saved by the dialog;
    // "machine:" + value: in the machine layer alone.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("nightAt23");

    QTest::newRow("off as the dialog stores it") << NightOffSetting << false;
    QTest::newRow("off saved through the dialog's page") << QStringLiteral("page") << false;
    QTest::newRow("nothing of its own: the shared times") << QStringLiteral("-") << true;
    // How earlier builds stored off, in the layer the user could write and
    // in the administrator's.
    QTest::newRow("empty, as an earlier build stored off") << QString() << false;
    QTest::newRow("empty in the machine layer") << QStringLiteral("machine:") << false;
}

void TestNightMode::nightOffIsThisDisplaysOwn()
{
    QFETCH(QString, stored);
    QFETCH(bool, nightAt23);

    TempSettings temp;
    FakeServer server;
    QVERIFY(server.listen());
    // Answers only GETINITEXT frames. It returns 22.00 and 06.00 for NightFrom and NightTo, an
    // empty value for any other key, and an empty reply for other frames.
    server.setResponder([](const QString& frame) -> QString {
        if (!frame.startsWith(QStringLiteral("\u00A4GETINITEXT:")))
            return {};
        const QString value = frame.contains(QStringLiteral(":NightFrom:")) ? QStringLiteral("22.00")
            : frame.contains(QStringLiteral(":NightTo:"))                   ? QStringLiteral("06.00")
                                                                            : QString();
        return ComposeFrame(QStringLiteral("RETINITEXT"), {value});
    });
    QVERIFY(temp.connectTo(server));
    // Each branch writes the row's value into the layer that the row names. "-" writes nothing, so
    // the server's shared times decide.
    if (stored == QLatin1String("page")) {
        // What "Spara" on "Väggskärm" stores with the night unticked.
        RecordingMessages messages;
        WallPage page(temp.settings(), messages);
        page.cbNightMode->setChecked(false);
        QVERIFY(page.save());
        QVERIFY(messages.balloons.empty());
    } else if (stored.startsWith(QLatin1String("machine:"))) {
        // mid(8) drops the 8-character "machine:" prefix, which leaves an empty value in both
        // keys.
        QVERIFY(temp.setMachine(QStringLiteral("TESK"), QStringLiteral("NightFrom"), stored.mid(8)));
        QVERIFY(temp.setMachine(QStringLiteral("TESK"), QStringLiteral("NightTo"), stored.mid(8)));
    } else if (stored != QLatin1String("-")) {
        QVERIFY(temp.setUser(QStringLiteral("TESK"), QStringLiteral("NightFrom"), stored));
        QVERIFY(temp.setUser(QStringLiteral("TESK"), QStringLiteral("NightTo"), stored));
    }

    // Reads never wait for the server: the copies are fetched first.
    const QList<SettingKey> times{{QStringLiteral("TESK"), QStringLiteral("NightFrom")},
                                  {QStringLiteral("TESK"), QStringLiteral("NightTo")}};
    bool settled = false;
    for (const SettingKey& key : times)
        temp.settings().Prefetch(key);
    temp.settings().WhenSettled(times, &server, [&settled] { settled = true; });
    QVERIFY(QTest::qWaitFor([&settled] { return settled; }, 5000));

    NightMode mode([] { return at(QStringLiteral("23:00")); });
    mode.setSettings(ReadWallSettings(temp.settings()));
    QCOMPARE(mode.isNight(), nightAt23);

    // The dialog shows what the board does.
    RecordingMessages messages;
    WallPage page(temp.settings(), messages);
    // The page loads from the same layered settings, and its checkbox must agree with the mode's
    // answer at 23:00.
    page.load([] { return true; });
    QCOMPARE(page.cbNightMode->isChecked(), nightAt23);
}

QTEST_MAIN(TestNightMode)
#include "test_nightmode.moc"
