/*
 * Tests the display's main window end to end: each case builds a window on temporary settings and
 * a loopback call server through Fixture, then drives it through slots, timers, key and mouse
 * clicks, and server frames. The fixture starts the server, writes its address into the user
 * settings, lets a test change the settings, then builds the client identity and finally the
 * window, which reads everything during construction. The window's side effects are recorded in
 * place of real ones: messages and balloons in RecordingMessages, the settings dialog in
 * RecordingSystemRegister, and frames sent in FakeServer. Cases then compare what these recorded,
 * what was stored in the settings, and the window's visible state.
 */
#include "display/MainWindow.h"

#include "common/BuildHandover.h"
#include "display/BuildHandoverWiring.h"

#include "common/ClientIdentity.h"
#include "display/StatusLamp.h"
#include "display/connection/MessageDispatcher.h"
#include "display/connection/SystemRegisterPort.h"
#include "display/board/CallBoardWidget.h"
#include "platform/SessionEvents.h"
#include "platform/WindowMessages.h"
#include "protocol/Framing.h"

#include "FakeServer.h"
#include "RecordingMessages.h"
#include "TempSettings.h"
#include "TestWindowServices.h"
#include "WriteRefusingConnection.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <limits>

using namespace tesk;
using tesk::test::FakeServer;
using tesk::test::RecordingMessages;
using tesk::test::TempSettings;
using tesk::test::waitUntil;

namespace {

// Stands in for the settings dialog. It records every page the window asks for and counts modal
// opens. A test sets visible to make the dialog count as already open.
class RecordingSystemRegister : public SystemRegisterPort {
public:
    // Every page passed to SetTabs, in call order; the F10 case expects exactly the server
    // settings page.
    QList<SysRegPage> tabs;
    // Counts only the modal opens asked for while visible is false.
    int modalRuns = 0;
    bool visible = false;

    void SetTabs(SysRegPage page) override { tabs << page; m_page = page; }
    SysRegPage currentPage() const override { return m_page; }
    bool isVisible() const override { return visible; }
    void ShowModalUnlessVisible() override
    {
        // With visible set, nothing is counted, so a test can check that an open dialog is not
        // opened a second time.
        if (!visible)
            ++modalRuns;
    }
    // These three calls are accepted and do nothing; no case here looks at resources or the hint
    // panel.
    void ApplyAllResources(const QString&) override {}
    void ApplyStationResources(const QString&) override {}
    void setHintPanelVisible(bool) override {}

private:
    // The page reported until the first SetTabs call.
    SysRegPage m_page = SysRegPage::tsServersettings;
};

// One window on temporary settings with recorded messages.
struct Fixture {
    // The order matters. The server listens first so that its port can be written into the
    // settings. The address is stored before prepare runs, so prepare can replace it; the
    // parameters case stores its own host and port this way. The identity is built after prepare
    // so it reads the final settings. The service lambdas capture this, so a Fixture must stay at
    // one address for as long as its window lives.
    explicit Fixture(QStringList args = {}, std::function<void(TempSettings&)> prepare = {})
    {
        // A call server that knows no settings and says nothing else unless
        // told to.
        server.listen();
        // Every GETINITEXT frame gets a RETINITEXT answer with an empty value, so a setting the
        // window asks the server for counts as not held there.
        server.setResponder([](const QString& frame) {
            return frame.startsWith(QStringLiteral("\u00A4GETINITEXT:"))
                ? ComposeFrame(QStringLiteral("RETINITEXT"), {QString()})
                : QString();
        });
        // The window reads these two keys to find the server, so it connects to this fake server
        // on the loopback address.
        temp.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerName"), QStringLiteral("127.0.0.1"));
        temp.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerPort"), QString::number(server.port()));
        if (prepare)
            prepare(temp);
        // The identity reads the command-line style args against the stored settings; the
        // parameters case checks what it took.
        identity = std::make_unique<ClientIdentity>(temp.settings(), args);
        MainWindowServices s = BaseWindowServices(temp, *identity, messages);
        // Read again at each call, so a test can change modalOpen between two timer ticks, as
        // showMode does.
        s.modalDialogOpen = [this] { return modalOpen; };
        // With no tray, balloons go to the window, as balloonWithoutTrayGoesToTheWindow checks.
        s.trayAvailable = [] { return false; };
        // The window owns the register it is handed; sysreg only borrows it. Tests use f.sysreg
        // right after the Fixture is built, so the window calls this factory while it is being
        // constructed.
        s.createSystemRegister = [this](TfrmTeskShowMain&) {
            auto r = std::make_unique<RecordingSystemRegister>();
            sysreg = r.get();
            return r;
        };
        window = std::make_unique<TfrmTeskShowMain>(std::move(s));
    }

    // Reads through the settings' GetIniText. The parameters case expects "ERROR" for a key that
    // was never written, so that is what this returns for a missing key.
    QString stored(const QString& section, const QString& key)
    {
        return temp.settings().GetIniText(section, key);
    }

    // Members are destroyed in reverse order. The window, declared last, goes first, while the
    // server, settings, messages and identity it refers to still exist.
    FakeServer server;
    TempSettings temp;
    RecordingMessages messages;
    std::unique_ptr<ClientIdentity> identity;
    RecordingSystemRegister* sysreg = nullptr;
    // What the window's modal check reports; false means no dialog is open.
    bool modalOpen = false;
    std::unique_ptr<TfrmTeskShowMain> window;
};

// One call list holding one call. The board's confirmation case expects COMING:5:7, so the 5 and
// the 7 in this frame are the two numbers the board sends back for the call.
const QString OneCall = QStringLiteral(
    "\u00A4CURRENTLIST:Dr. \u00C5sa:5:255:1:\u00A4%Rum 1~7~2024-03-01 10:00:00~65280~0~~~%\u00A4:"
    ":CURRENTLIST\u00A4");

// Answers the handshake as a call server of the given version would.
FakeServer::Responder CallServer(const QString& version)
{
    // Answers four requests: the version, the call list (OneCall), the clinic name, and any
    // setting (empty, as with the fixture's default). Every other frame gets no answer.
    return [version](const QString& frame) -> QString {
        // The connection cases show that version 1.10.4 is accepted and 1.10.0 is refused.
        if (frame.startsWith(QStringLiteral("\u00A4GETSERVERVERSION:")))
            return ComposeFrame(QStringLiteral("RETSERVERVERSION"), {version});
        if (frame.startsWith(QStringLiteral("\u00A4GETCALLLIST:")))
            return OneCall;
        if (frame.startsWith(QStringLiteral("\u00A4GETKLINIKNAMN:")))
            return ComposeFrame(QStringLiteral("RETKLINIKNAMN"), {QStringLiteral("V\u00E5rdcentralen Norrby")});
        if (frame.startsWith(QStringLiteral("\u00A4GETINITEXT:")))
            return ComposeFrame(QStringLiteral("RETINITEXT"), {QString()}); // no such setting
        return {};
    };
}

// Shown and connected, the server's list drawn, the pointer moved onto
// its first call.
bool pointAtFirstCall(Fixture& f)
{
    // Set before show, because the window connects only at its first activation.
    f.server.setResponder(CallServer(QStringLiteral("1.10.4")));
    TfrmTeskShowMain& w = *f.window;
    w.show();
    // A false result lets the caller's QVERIFY fail instead of the helper going on with an empty
    // list.
    if (!waitUntil([&] { return w.model().CallList.size() == 1; }))
        return false;
    // The call's ViewRect is read right after this paint. The returned r.Right > r.Left confirms
    // that the call got an area on the board.
    w.PaintBox1->PaintBox1Paint();
    const TViewRect r = w.model().CallList[0]->CurrentCallList[0]->ViewRect;
    // The pointer goes to the centre of the call's rectangle. For example, Left 10 and Right 110
    // give x = 60.
    w.PaintBox1->PaintBox1MouseMove((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    return r.Right > r.Left;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks the fixed geometry and texts set in the constructor. After showing, it also checks
    // that the three bands fill the window's height exactly and that the right bar takes no width.
    void layout()
    {
        Fixture f;
        TfrmTeskShowMain& w = *f.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("TESK Windows Visningsklient  version: 1.11.0.0"));
        QCOMPARE(w.size(), QSize(715, 437));
        QCOMPARE(w.topBar()->height(), 41);
        QCOMPARE(w.BitBtn1->text(), QStringLiteral("Inställningar..."));
        QCOMPARE(w.BitBtn1->geometry(), QRect(8, 8, 121, 25));
        QCOMPARE(w.Label1->text(), QStringLiteral("Ej ansluten"));
        QCOMPARE(w.Button7->text(), QStringLiteral("&Stäng"));
        QCOMPARE(w.Button7->size(), QSize(73, 27));
        QCOMPARE(w.Button7->toolTip(), QStringLiteral("Stänger TESK Windows Visningsklient"));
        QCOMPARE(w.shServerConnected->color(), StatusLamp::Red);
        QCOMPARE(ToQColor(StatusLamp::Red), QColor(255, 0, 0));
        QCOMPARE(ToQColor(StatusLamp::Green), QColor(0, 128, 0));
        QCOMPARE(f.identity->ClientType, TTESKClientType::ctShow);

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.statusBar()->height(), 29);
        // QRect::right() is left + width - 1, so the close button ends on the status bar's last
        // pixel column.
        QCOMPARE(w.Button7->geometry().right(), w.statusBar()->width() - 1);
        QCOMPARE(w.rightBar()->width(), 0);
        QCOMPARE(w.topBar()->height() + w.boardArea()->height() + w.statusBar()->height(), w.height());
    }

    // The tray menu holds the version, the settings, and the exit. Settings opens the dialog
    // modally once, and exit emits programEnded once.
    void trayMenu()
    {
        Fixture f;
        const QList<QAction*> items = f.window->PopupMenu2->actions();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->text(), QStringLiteral("Version: 1.11.0.0"));
        QCOMPARE(items[1]->text(), QStringLiteral("Inställningar..."));
        QCOMPARE(items[2]->text(), QStringLiteral("Avsluta"));

        items[1]->trigger();
        QCOMPARE(f.sysreg->modalRuns, 1);
        // The spy is made just before the exit is triggered, because it only counts emissions that
        // happen after it exists.
        QSignalSpy ended(f.window.get(), &TfrmTeskShowMain::programEnded);
        items[2]->trigger();
        QCOMPARE(ended.count(), 1);
    }

    // Keys are matched in any case ("name=" works), and NAME and PLACE values are upper-cased.
    // COLOR is taken only as a number, otherwise it is 0, and AUTOREGISTER only as exactly "1".
    // Autoregistering stores the name as ClientName together with ClientNameUseDefault "0".
    // SERVERNAME is stored upper-cased.
    void parameters_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("place");
        QTest::addColumn<uint>("color");
        QTest::addColumn<bool>("registerauto");
        QTest::addColumn<QString>("calllist");
        QTest::addColumn<QString>("clientName");    // stored TESK/ClientName
        QTest::addColumn<QString>("useDefault");    // stored TESK/ClientNameUseDefault
        QTest::addColumn<QString>("serverName");    // stored ServerSettings/ServerName
        QTest::addColumn<QString>("serverPort");

        // What stored() returns for a key never written, so E means the setting was left alone.
        const QString E = QStringLiteral("ERROR");
        QTest::newRow("none") << QStringList{} << "" << "" << 0u << false << "" << E << E << "stored.host" << "4000";
        QTest::newRow("upper case") << QStringList{"NAME=Rum 1", "PLACE=Rum 1", "COLOR=255"} << "RUM 1" << "RUM 1"
                                    << 255u << false << "" << E << E << "stored.host" << "4000";
        QTest::newRow("autoregister")
            << QStringList{"name=Väntrum", "AUTOREGISTER=1", "CALLLIST=1;2;3"} << "VÄNTRUM" << "" << 0u << true
            << "1;2;3" << "VÄNTRUM" << "0" << "stored.host" << "4000";
        QTest::newRow("autoregister not 1") << QStringList{"NAME=a", "AUTOREGISTER=true"} << "A" << "" << 0u << false
                                            << "" << E << E << "stored.host" << "4000";
        QTest::newRow("bad colour") << QStringList{"COLOR=red"} << "" << "" << 0u << false << "" << E << E
                                    << "stored.host" << "4000";
        QTest::newRow("server given") << QStringList{"SERVERNAME=callsrv01", "SERVERPORT=4711"} << "" << "" << 0u
                                      << false << "" << E << E << "CALLSRV01" << "4711";
        // Values the wire cannot carry whole are not taken (a warning says so).
        QTest::newRow("server name with a port is not stored")
            << QStringList{"SERVERNAME=host:4000", "SERVERPORT=4711"} << "" << "" << 0u << false << "" << E << E
            << "stored.host" << "4711";
        // A refused name changes nothing: no registration under no name, and
        // the stored client name stays what it was.
        QTest::newRow("name with a colon is not taken")
            << QStringList{"NAME=Rum:1", "AUTOREGISTER=1"} << "" << "" << 0u << false << "" << E << E
            << "stored.host" << "4000";
        // The name is refused, yet CALLLIST is still taken: a refusal affects only the value it
        // concerns, and autoregistering.
        QTest::newRow("name with the frame mark is not taken")
            << QStringList{"NAME=Rum\u00A41", "AUTOREGISTER=1", "CALLLIST=1;2"} << "" << "" << 0u << false << "1;2"
            << E << E << "stored.host" << "4000";
        // The name is kept, but a refused place turns autoregistering off.
        QTest::newRow("place with a colon is not taken")
            << QStringList{"NAME=Kassa", "PLACE=Rum:3", "AUTOREGISTER=1"} << "KASSA" << "" << 0u << false << ""
            << E << E << "stored.host" << "4000";
        // An empty or blank value keeps both stored server settings.
        QTest::newRow("empty server name keeps stored")
            << QStringList{"SERVERNAME=", "SERVERPORT= "} << "" << "" << 0u << false << "" << E << E << "stored.host"
            << "4000";
    }

    // The fixture stores stored.host and 4000 first, so each row can show whether the command line
    // replaced them. Lopnr is -1 in every row.
    void parameters()
    {
        QFETCH(QStringList, args);
        Fixture f(args, [](TempSettings& t) {
            t.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerName"), QStringLiteral("stored.host"));
            t.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerPort"), QStringLiteral("4000"));
        });
        const TTESKClientData& own = f.identity->OwnClientData;
        QCOMPARE(own.Lopnr, -1);
        QTEST(own.Name, "name");
        QTEST(own.FriendlyName, "place");
        QTEST(uint(own.Color), "color");
        QTEST(f.window->registerauto(), "registerauto");
        QTEST(f.window->paramcalllista(), "calllist");
        QTEST(f.stored(QStringLiteral("TESK"), QStringLiteral("ClientName")), "clientName");
        QTEST(f.stored(QStringLiteral("TESK"), QStringLiteral("ClientNameUseDefault")), "useDefault");
        QTEST(f.stored(QStringLiteral("ServerSettings"), QStringLiteral("ServerName")), "serverName");
        QTEST(f.stored(QStringLiteral("ServerSettings"), QStringLiteral("ServerPort")), "serverPort");
    }

    // A missing AlwaysShowAll is written back as "1". Any other stored value stays as it is, and
    // only exactly "1" turns show-all on.
    void boardSettingsAtStart_data()
    {
        QTest::addColumn<QString>("alwaysShowAll"); // stored before start, "" = missing
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<bool>("showAll");
        QTest::newRow("missing is written 1") << "" << "1" << true;
        QTest::newRow("0 kept") << "0" << "0" << false;
        QTest::newRow("-1 is not 1") << "-1" << "-1" << false;
    }

    // Besides AlwaysShowAll, checks other settings read during construction: the show mode, Tahoma
    // as the font name, the repeat timer, and the background timer.
    void boardSettingsAtStart()
    {
        QFETCH(QString, alwaysShowAll);
        Fixture f({}, [&](TempSettings& t) {
            if (!alwaysShowAll.isEmpty())
                t.setUser(QStringLiteral("Showing"), QStringLiteral("AlwaysShowAll"), alwaysShowAll);
            t.setUser(QStringLiteral("TESK"), QStringLiteral("ShowMode"), QStringLiteral("1"));
            t.setUser(QStringLiteral("TESK"), QStringLiteral("RepeatSayInfoTimer"), QStringLiteral("2"));
            t.setUser(QStringLiteral("TESK"), QStringLiteral("ChangeBackground"), QStringLiteral("0"));
        });
        QTEST(f.temp.user(QStringLiteral("Showing"), QStringLiteral("AlwaysShowAll")), "storedAfter");
        QTEST(f.window->board.ShowingAlwaysShowAll, "showAll");
        QCOMPARE(f.window->board.TESKShowMode, 1);
        QCOMPARE(f.window->board.TESKShowFontName, QStringLiteral("Tahoma"));
        // RepeatSayInfoTimer "2" is in minutes: 2 * 60000 ms.
        QCOMPARE(f.window->SayTimer.interval(), 2 * 60000);
        QVERIFY(f.window->SayTimer.isActive());
        QCOMPARE(f.window->PaintBox1->backgroundTimerIntervalMs(), 3 * 60000);
        // The background interval is set to three minutes, but with ChangeBackground "0" the timer
        // is not started.
        QVERIFY(!f.window->PaintBox1->backgroundTimerActive());
    }

    // The repeat interval is minutes; a value that gives no interval at all
    // would make the timer fire without pause, one past what a timer holds
    // would wrap round.
    void sayTimerFromSettings_data()
    {
        // The value is read as whole minutes and converted to milliseconds for the timer.
        QTest::addColumn<QString>("minutes"); // "" = missing
        QTest::addColumn<QString>("repeat");  // RepeatSayInfo, "" = missing
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("active");
        QTest::newRow("missing: five minutes, on") << "" << "" << 5 * 60000 << true;
        QTest::newRow("two minutes") << "2" << "" << 2 * 60000 << true;
        // A value that is not a number falls back to five minutes, as a missing one does.
        QTest::newRow("not a number: default") << "ofta" << "" << 5 * 60000 << true;
        // RepeatSayInfo "0" stops the timer, but the interval is still set from the minutes.
        QTest::newRow("repeat off") << "2" << "0" << 2 * 60000 << false;
        // Zero and negative values become one minute, so the timer never fires without pause.
        QTest::newRow("zero is one minute") << "0" << "" << 60000 << true;
        QTest::newRow("negative is one minute") << "-4" << "" << 60000 << true;
        // 99999999 minutes times 60000 is far above an int, so the interval is clamped to the
        // largest int rather than wrapped.
        QTest::newRow("longer than a timer holds") << "99999999" << "" << std::numeric_limits<int>::max() << true;
    }

    void sayTimerFromSettings()
    {
        QFETCH(QString, minutes);
        QFETCH(QString, repeat);
        Fixture f({}, [&](TempSettings& t) {
            if (!minutes.isEmpty())
                t.setUser(QStringLiteral("TESK"), QStringLiteral("RepeatSayInfoTimer"), minutes);
            if (!repeat.isEmpty())
                t.setUser(QStringLiteral("TESK"), QStringLiteral("RepeatSayInfo"), repeat);
        });
        QTEST(f.window->SayTimer.interval(), "interval");
        QTEST(f.window->SayTimer.isActive(), "active");
    }

    // Each column holds one saved key. "std" in any case counts as not saved, and a value that is
    // not a number keeps the window's current one.
    void placement_data()
    {
        QTest::addColumn<QStringList>("saved"); // FORMWIDTH, FORMHEIGHT, POSLEFT, POSTOP ("" = missing)
        QTest::addColumn<QString>("left");      // "C" = centred on the screen
        QTest::addColumn<QString>("top");
        QTest::addColumn<QSize>("size");

        QTest::newRow("nothing saved: centred") << QStringList{"", "", "", ""} << "C" << "C" << QSize(715, 437);
        QTest::newRow("std in any case: centred")
            << QStringList{"std", "Std", "STD", "sTd"} << "C" << "C" << QSize(715, 437);
        QTest::newRow("saved") << QStringList{"500", "300", "10", "20"} << "10" << "20" << QSize(500, 300);
        QTest::newRow("size saved, centred with it") << QStringList{"401", "201", "", ""} << "C" << "C"
                                                   << QSize(401, 201);
        // "wide" keeps the default width of 715, and "left" keeps the 7 from the move() made
        // before showing.
        QTest::newRow("non-numeric keeps current")
            << QStringList{"wide", "300", "left", "20"} << "7" << "20" << QSize(715, 300);
    }

    // Positions are those of the frame (what move() takes), sizes those of
    // the client area.
    void placement()
    {
        QFETCH(QStringList, saved);
        QFETCH(QString, left);
        QFETCH(QString, top);
        QFETCH(QSize, size);
        // The centre is worked out from the primary screen, the one the window appears on under
        // the test platform.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();

        const QStringList keys{"FORMWIDTH", "FORMHEIGHT", "POSLEFT", "POSTOP"};
        Fixture f({}, [&](TempSettings& t) {
            for (int i = 0; i < 4; ++i)
                if (!saved[i].isEmpty())
                    t.setUser(TfrmTeskShowMain::PosSection, keys[i], saved[i]);
        });
        // Gives a known current left and top for rows whose saved values are not numbers.
        f.window->move(QPoint(7, 5));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QCOMPARE(f.window->size(), size);
        // Centred as a whole, frame included.
        const QSize outer = f.window->frameGeometry().size();
        // Without a frame, centring by the frame and by the client area would give the same place,
        // and the check would prove nothing.
        QVERIFY(outer.width() > size.width()); // the test platform draws a frame
        // Each half is rounded down on its own. For example, a 1920 screen and a 725 frame give
        // 960 - 362 = 598.
        const int expectedLeft = left == "C" ? screen.width() / 2 - outer.width() / 2 : left.toInt();
        const int expectedTop = top == "C" ? screen.height() / 2 - outer.height() / 2 : top.toInt();
        QCOMPARE(f.window->pos(), QPoint(expectedLeft, expectedTop));
    }

    // Stäng and closing the window only hide. Avsluta and the end of a session end the program and
    // store the place. Maximised ends without storing, and minimised stores the normal place.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("stores");
        QTest::newRow("Stäng hides") << "button" << false << false;
        QTest::newRow("window close hides") << "close" << false << false;
        QTest::newRow("Avsluta ends and stores") << "avsluta" << true << true;
        QTest::newRow("session end ends and stores") << "session" << true << true;
        QTest::newRow("session query alone keeps running") << "query" << false << false;
        QTest::newRow("session query, then the close of the session") << "query close" << true << true;
        QTest::newRow("session query cancelled: Stäng hides again") << "query cancelled" << false << false;
        QTest::newRow("session query, end confirmed") << "query ended" << true << true;
        QTest::newRow("minimised stores the frame's place") << "minimised" << true << true;
        QTest::newRow("maximised stores nothing") << "maximised" << true << false;
        QTest::newRow("Avsluta while hidden in the tray") << "hidden avsluta" << true << true;
    }

    // The move and resize after showing give the known place, 30,40 with 600x400, that stores are
    // compared against.
    void closing()
    {
        QFETCH(QString, how);
        QFETCH(bool, ends);
        QFETCH(bool, stores);
        Fixture f;
        TfrmTeskShowMain& w = *f.window;
        QSignalSpy ended(&w, &TfrmTeskShowMain::programEnded);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.move(30, 40);
        w.resize(600, 400);

        if (how == "button")
            QTest::mouseClick(w.Button7, Qt::LeftButton);
        else if (how == "close")
            w.close();
        else if (how == "avsluta")
            w.Avsluta1Click();
        else if (how == "session")
            w.EndSession();
        else if (how == "query") {
            // Only marks CloseNow. The window keeps running until something closes it.
            w.QueryEndSession();
        } else if (how == "query close") {
            // After the query, close() ends the program instead of hiding.
            w.QueryEndSession();
            w.close();
        } else if (how == "query cancelled" || how == "query ended") {
            // As the program wires them, driven by the platform's messages:
            // WM_QUERYENDSESSION, then WM_ENDSESSION with its outcome.
            SessionEvents session;
            // Wired the way the program wires them, so the platform messages reach the same slots.
            connect(&session, &SessionEvents::sessionEndQueried, &w, &TfrmTeskShowMain::QueryEndSession);
            connect(&session, &SessionEvents::sessionEnding, &w, &TfrmTeskShowMain::EndSession);
            connect(&session, &SessionEvents::sessionEndCancelled, &w, &TfrmTeskShowMain::SessionEndCancelled);
            // The second argument to EndSession says whether the end went through. With 0,
            // CloseNow is reset, and Stäng goes back to hiding.
            session.HandleWindowMessage(winmsg::QueryEndSession, 0);
            QVERIFY(w.CloseNow);
            session.HandleWindowMessage(winmsg::EndSession, how == "query ended" ? 1 : 0);
            if (how == "query cancelled") {
                QVERIFY(!w.CloseNow);
                QTest::mouseClick(w.Button7, Qt::LeftButton);
            }
        } else if (how == "minimised") {
            // Ending while minimised still stores 30,40 and 600x400, the normal geometry, not the
            // minimised one.
            w.showMinimized();
            w.Avsluta1Click();
        }
        else if (how == "hidden avsluta") {
            // Hidden in the tray first; Avsluta still ends the program and stores the place.
            w.Button7Click();
            QVERIFY(!w.isVisible());
            w.Avsluta1Click();
        } else if (how == "maximised") {
            // Ending while maximised ends the program but leaves all four keys unwritten.
            w.showMaximized();
            w.Avsluta1Click();
        }

        // Exactly one emission for an end, none otherwise.
        QCOMPARE(ended.count(), ends ? 1 : 0);
        if (how == "query") {
            // A log-off that may still be cancelled: the display runs on,
            // and a close now really ends it.
            QVERIFY(w.isVisible());
            QVERIFY(w.CloseNow);
            w.Button7Click();
            QCOMPARE(ended.count(), 1);
            return;
        }
        QVERIFY(!w.isVisible());
        // CloseNow is true exactly when the program ended.
        QCOMPARE(w.CloseNow, ends);
        const QString sec = TfrmTeskShowMain::PosSection;
        if (stores) {
            QCOMPARE(f.temp.user(sec, QStringLiteral("POSLEFT")), QStringLiteral("30"));
            QCOMPARE(f.temp.user(sec, QStringLiteral("POSTOP")), QStringLiteral("40"));
            QCOMPARE(f.temp.user(sec, QStringLiteral("FORMWIDTH")), QStringLiteral("600"));
            QCOMPARE(f.temp.user(sec, QStringLiteral("FORMHEIGHT")), QStringLiteral("400"));
        } else {
            // Unstored keys read back as an empty string.
            for (const char* key : {"POSLEFT", "POSTOP", "FORMWIDTH", "FORMHEIGHT"})
                QCOMPARE(f.temp.user(sec, QLatin1String(key)), QString());
        }
        if (!ends) {
            // Back from the tray.
            w.RestoreFromTray();
            QVERIFY(w.isVisible());
        }
    }

    // A first window stores its place through Avsluta. A second window, built on the same
    // settings, must open at that place with that size.
    void storedPlacementComesBack()
    {
        TempSettings* shared = nullptr;
        QRect before;
        {
            Fixture f;
            f.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
            f.window->move(50, 60);
            f.window->resize(640, 360);
            f.window->Avsluta1Click();
            // Points into f, so the second window has to live inside the same block as f.
            shared = &f.temp;
            // A second window on the same stores.
            auto identity = std::make_unique<ClientIdentity>(shared->settings(), QStringList{});
            // Built by hand with no createSystemRegister, and initInstallationPaths returns empty
            // paths.
            MainWindowServices s;
            s.settings = &shared->settings();
            s.identity = identity.get();
            s.messages = &f.messages;
            s.initInstallationPaths = [] { return InstallationPaths{}; };
            s.trayAvailable = [] { return false; };
            TfrmTeskShowMain again(std::move(s));
            again.show();
            QVERIFY(QTest::qWaitForWindowExposed(&again));
            QCOMPARE(again.pos(), QPoint(50, 60));
            QCOMPARE(again.size(), QSize(640, 360));
        }
    }

    // Maximising hides the top, status and right bars; going back to normal shows the top and
    // status bars again.
    void barsFollowMaximised()
    {
        Fixture f;
        TfrmTeskShowMain& w = *f.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.topBar()->isVisible() && w.statusBar()->isVisible());
        w.showMaximized();
        QVERIFY(!w.topBar()->isVisible() && !w.statusBar()->isVisible() && !w.rightBar()->isVisible());
        w.showNormal();
        QVERIFY(w.topBar()->isVisible() && w.statusBar()->isVisible());
    }

    // F10 and the settings button both open the dialog only when it is not already visible.
    void f10OpensTheSettings_data()
    {
        QTest::addColumn<bool>("dialogVisible");
        QTest::addColumn<int>("modalRuns");
        QTest::newRow("closed dialog opens at the server page") << false << 1;
        QTest::newRow("visible dialog is not opened again") << true << 0;
    }

    // With the dialog closed, F10 counts one open and the button a second. With it visible,
    // neither counts.
    void f10OpensTheSettings()
    {
        QFETCH(bool, dialogVisible);
        Fixture f;
        f.sysreg->visible = dialogVisible;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QTest::keyClick(f.window->Label1, Qt::Key_F10);
        QTEST(f.sysreg->modalRuns, "modalRuns");
        // Only a real open sets the server settings page.
        if (!dialogVisible)
            QCOMPARE(f.sysreg->tabs, QList<SysRegPage>{SysRegPage::tsServersettings});
        QTest::mouseClick(f.window->BitBtn1, Qt::LeftButton);
        QCOMPARE(f.sysreg->modalRuns, dialogVisible ? 0 : 2);
    }

    // Visibility 0 gives frameless full screen. 1, or a missing value, gives minimised; 2 gives
    // normal. Any other value leaves the state alone.
    void showMode_data()
    {
        QTest::addColumn<QString>("visibility"); // "" = missing (1)
        QTest::addColumn<int>("state");          // Qt::WindowStates
        QTest::addColumn<bool>("frameless");
        QTest::newRow("0 full screen") << "0" << int(Qt::WindowFullScreen) << true;
        QTest::newRow("1 minimised") << "1" << int(Qt::WindowMinimized) << false;
        QTest::newRow("missing minimised") << "" << int(Qt::WindowMinimized) << false;
        QTest::newRow("2 normal") << "2" << int(Qt::WindowNoState) << false;
        QTest::newRow("other does nothing") << "7" << int(Qt::WindowNoState) << false;
    }

    // The window takes its shown state one timer tick after the first non-empty call list, and
    // only if no modal dialog is open then. A tick during a modal dialog leaves the timer running
    // for a later try.
    void showMode()
    {
        QFETCH(QString, visibility);
        QFETCH(int, state);
        QFETCH(bool, frameless);
        Fixture f({}, [&](TempSettings& t) {
            if (!visibility.isEmpty())
                t.setUser(QStringLiteral("TESK"), QStringLiteral("Visibility"), visibility);
        });
        TfrmTeskShowMain& w = *f.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.MinimizeTimer.isActive());

        // The first non-empty call list starts the timer.
        w.dispatcher().HandleServerMessage(OneCall);
        QCOMPARE(w.model().CallList.size(), size_t(1));
        QVERIFY(w.MinimizeTimer.isActive());
        QCOMPARE(w.MinimizeTimer.interval(), 1000);

        // While a modal dialog is open nothing happens and the timer stays on.
        f.modalOpen = true;
        // Calls the tick directly instead of waiting the 1000 ms.
        w.MinimizeTimerTimer();
        QVERIFY(w.MinimizeTimer.isActive());
        QCOMPARE(int(w.windowState()), int(Qt::WindowNoState));

        f.modalOpen = false;
        w.MinimizeTimerTimer();
        QVERIFY(!w.MinimizeTimer.isActive());
        QCOMPARE(int(w.windowState()), state);
        QCOMPARE(bool(w.windowFlags() & Qt::FramelessWindowHint), frameless);
        // Even the minimised state keeps the window visible, and not hidden in the tray.
        QVERIFY(w.isVisible());
        // The bars are hidden only in full screen.
        QCOMPARE(w.statusBar()->isVisible(), !(state & Qt::WindowFullScreen));
        QCOMPARE(w.topBar()->isVisible(), !(state & Qt::WindowFullScreen));

        // A second non-empty list does not start it again.
        w.dispatcher().HandleServerMessage(OneCall);
        QVERIFY(!w.MinimizeTimer.isActive());
    }

    // The default modal check sees a real application-modal dialog.
    void realModalDialogIsSeen()
    {
        TempSettings temp;
        RecordingMessages messages;
        temp.setUser(QStringLiteral("TESK"), QStringLiteral("Visibility"), QStringLiteral("0"));
        ClientIdentity identity(temp.settings(), {});
        MainWindowServices s;
        s.settings = &temp.settings();
        s.identity = &identity;
        s.messages = &messages;
        s.initInstallationPaths = [] { return InstallationPaths{}; };
        s.trayAvailable = [] { return false; };
        // No server name is stored: the real settings dialog would open
        // modally at the first activation and wait for a user.
        s.createSystemRegister = [](TfrmTeskShowMain&) { return std::make_unique<NoSystemRegister>(); };
        TfrmTeskShowMain w(std::move(s));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.dispatcher().HandleServerMessage(OneCall);
        QVERIFY(w.MinimizeTimer.isActive());

        QDialog dialog;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QVERIFY(QApplication::activeModalWidget() == &dialog);
        w.MinimizeTimerTimer();
        QVERIFY(w.MinimizeTimer.isActive());
        // While the dialog is open the tick changes nothing: the window is not maximised and not
        // full screen.
        QVERIFY(!w.isMaximized());
        dialog.hide();
        w.MinimizeTimerTimer();
        QVERIFY(!w.MinimizeTimer.isActive());
        // With Visibility 0, closing the dialog lets the next tick make the window full screen and
        // frameless.
        QVERIFY(w.isFullScreen());
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    }

    // A second start of the program brings the window back from any state. A maximised window
    // keeps its state.
    void anotherStartBringsTheWindowBack_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("minimised is restored") << "minimised";
        QTest::newRow("hidden in the tray is shown") << "hidden";
        QTest::newRow("visible is raised") << "visible";
        QTest::newRow("maximised stays maximised") << "maximised";
    }

    void anotherStartBringsTheWindowBack()
    {
        QFETCH(QString, before);
        Fixture f;
        TfrmTeskShowMain& w = *f.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (before == "minimised")
            w.showMinimized();
        else if (before == "hidden")
            w.Button7Click();
        else if (before == "maximised")
            w.showMaximized();
        // Shows the window, restores it from minimised, and keeps maximised only if it was
        // maximised before.
        w.ActivateFromOtherInstance();
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMinimized());
        QCOMPARE(w.isMaximized(), before == "maximised");
    }

    void balloonWithoutTrayGoesToTheWindow()
    {
        Fixture f;
        // Without a tray the balloon is recorded with the main window as its target and a fixed
        // title.
        f.window->ShowTrayBalloon(QStringLiteral("Rum 1 kallar på Dr. Åsa, \r"));
        QCOMPARE(f.messages.balloons.size(), size_t(1));
        QCOMPARE(f.messages.balloons[0].title, QStringLiteral("Från signaleringssystemet"));
        QCOMPARE(f.messages.balloons[0].text, QStringLiteral("Rum 1 kallar på Dr. Åsa, \r"));
        QVERIFY(f.messages.balloons[0].target.window == f.window.get());
    }

    // Shown, the window connects; the server's answers reach the status bar,
    // the caption, the call list and the board.
    void connectsAtFirstShow_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("green");
        QTest::addColumn<QString>("caption");
        QTest::newRow("accepted") << "1.10.4" << "Ansluten" << true
                                  << "TESK Windows Visningsklient - V\u00E5rdcentralen Norrby  version: 1.11.0.0";
        QTest::newRow("refused") << "1.10.0" << "Fel serverversion 1.10.0 INTE ansluten" << false
                                 << "TESK Windows Visningsklient  version: 1.11.0.0";
    }

    void connectsAtFirstShow()
    {
        QFETCH(QString, version);
        QFETCH(QString, status);
        QFETCH(bool, green);
        QFETCH(QString, caption);
        Fixture f;
        f.server.setResponder(CallServer(version));
        TfrmTeskShowMain& w = *f.window;
        // hasActivated stays false until the window is shown, and the connection waits for that.
        QVERIFY(!w.hasActivated());
        w.show();
        // Waits up to 5000 ms, longer than the default, for the handshake to set the status.
        QVERIFY(waitUntil([&] { return w.Label1->text() == status; }, 5000));
        QVERIFY(w.hasActivated());
        QCOMPARE(w.shServerConnected->color(), green ? StatusLamp::Green : StatusLamp::Red);
        if (green) {
            QVERIFY(waitUntil([&] { return w.windowTitle() == caption && w.model().CallList.size() == 1; }));
            QVERIFY(w.MinimizeTimer.isActive());
            QCOMPARE(w.PaintBox1->kliniknamn(), QStringLiteral("V\u00E5rdcentralen Norrby"));
        } else {
            QCOMPARE(w.windowTitle(), caption);
            QCOMPARE(f.messages.infos.size(), 1);
        }
        // Both outcomes use a single connection, with no reconnect.
        QCOMPARE(f.server.connectionCount(), 1);
    }

    // The real end closes the connection first, so the position is stored
    // locally and nothing of it goes to the server.
    void endingClosesTheConnectionFirst()
    {
        Fixture f;
        f.server.setResponder(CallServer(QStringLiteral("1.10.4")));
        TfrmTeskShowMain& w = *f.window;
        w.show();
        QVERIFY(waitUntil([&] { return w.Label1->text() == QStringLiteral("Ansluten"); }));
        // The three handshake frames are waited for before clearing, so what is checked later
        // holds only frames sent by the ending.
        QVERIFY(f.server.waitForFrames(3));
        f.server.clearReceived();

        // After ending, the socket is closed and its timers and the minimise timer are stopped.
        // The place is stored in the local settings.
        w.Avsluta1Click();
        QVERIFY(!w.connection().isConnected());
        QVERIFY(!w.connection().timer3().isActive());
        QVERIFY(!w.connection().reconnectTimer().isActive());
        QVERIFY(!w.MinimizeTimer.isActive());
        QVERIFY(!f.temp.user(TfrmTeskShowMain::PosSection, QStringLiteral("POSLEFT")).isEmpty());
        // Gives any late frame time to arrive before checking that no SETINITEXT was sent.
        QTest::qWait(20);
        QVERIFY2(!f.server.received().contains(QStringLiteral("SETINITEXT")), qPrintable(f.server.received()));
    }

    // A confirmation from the board goes out on the main connection.
    void boardConfirmsOnTheConnection()
    {
        Fixture f;
        QVERIFY(pointAtFirstCall(f));
        TfrmTeskShowMain& w = *f.window;
        w.PaintBox1->PaintBox1DblClick();
        // The double-click hits the call the pointer is on and sends COMING with that call's two
        // numbers from OneCall.
        QVERIFY(f.server.waitForReceived(QStringLiteral("\u00A4COMING:5:7:COMING\u00A4")));
    }

    // With the connection down the board says the confirmation did not go
    // out, and nothing is sent when it comes back.
    void boardSaysWhenNotConnected()
    {
        Fixture f;
        QVERIFY(pointAtFirstCall(f));
        TfrmTeskShowMain& w = *f.window;
        // Drops the client from the server side, then waits until the window sees the connection
        // as down.
        f.server.dropClient();
        QVERIFY(waitUntil([&] { return !w.connection().isConnected(); }));
        f.server.clearReceived();
        // The balloon count is taken first, because earlier events may already have added
        // balloons.
        const std::size_t before = f.messages.balloons.size();
        w.PaintBox1->PaintBox1DblClick();
        QCOMPARE(f.messages.balloons.size(), before + 1);
        QCOMPARE(f.messages.balloons.back().text,
                 QStringLiteral("Bekr\u00E4ftelsen kunde inte skickas \u2013 ingen kontakt med servern."));
        QTest::qWait(20);
        QVERIFY(!f.server.received().contains(QStringLiteral("COMING")));
    }

    // A connection that looks up but does not take the frame: the board
    // says the confirmation did not go out, as when it is down.
    void boardSaysWhenTheWriteIsRefused()
    {
        Fixture f;
        QVERIFY(pointAtFirstCall(f));
        TfrmTeskShowMain& w = *f.window;
        test::WriteRefusingConnection refusing;
        // Attaches a socket that refuses to write. The connection still counts as up, so only the
        // failed write can report the failure.
        QVERIFY(refusing.attach(w.connection().socket()));
        QVERIFY(w.connection().isConnected());
        const std::size_t before = f.messages.balloons.size();
        w.PaintBox1->PaintBox1DblClick();
        QCOMPARE(f.messages.balloons.size(), before + 1);
        QCOMPARE(f.messages.balloons.back().text,
                 QStringLiteral("Bekr\u00E4ftelsen kunde inte skickas \u2013 ingen kontakt med servern."));
    }

    // "True" and "-1" turn screen saver prevention on. A missing value, "0" and other text leave
    // it off.
    void screenSaverSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("prevented");
        QTest::newRow("missing") << "" << false;
        QTest::newRow("true") << "True" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("junk") << "ja" << false;
    }

    // The whole road of a list: from the socket through the dispatcher to
    // the board on the screen, seen in a picture of the real window.
    void listOnTheSocketReachesTheScreen()
    {
        // A frame sent on the socket goes through the dispatcher to the board and shows in a grab
        // of the window. This is checked by counting near-blue pixels in the board area.
        Fixture f;
        f.server.setResponder(CallServer(QStringLiteral("1.10.4")));
        TfrmTeskShowMain& w = *f.window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(waitUntil([&] { return w.Label1->text() == QStringLiteral("Ansluten"); }));

        // Pixels of the board in a colour near pure blue (0x00BBGGRR 16711680).
        auto bluePixels = [&w] {
            // Converted to RGB32 so that each pixel's colour reads the same way whatever format
            // the grab has.
            const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The board's rectangle is mapped into window coordinates, because the grab covers the
            // whole window.
            const QRect board = QRect(w.boardArea()->mapTo(&w, QPoint(0, 0)), w.boardArea()->size());
            int count = 0;
            for (int y = board.top(); y <= board.bottom(); ++y) {
                for (int x = board.left(); x <= board.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // Loose limits, so that edges drawn in blended colours still count when they
                    // are close to blue.
                    if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                        ++count;
                }
            }
            return count;
        };
        QVERIFY(waitUntil([&] { return w.model().CallList.size() == 1; }));
        // The first list has no blue, so the blue counted later comes from the list sent next.
        QCOMPARE(bluePixels(), 0);

        // Its colour field, 16711680, is the blue described above; more than 500 blue pixels show
        // that the board drew it.
        f.server.send(QStringLiteral("\u00A4CURRENTLIST:Dr. Bo:6:16711680:1:\u00A4%Rum 2~8~2024-03-01 10:05:00~16711680~0~~~%"
                                     "\u00A4::CURRENTLIST\u00A4"));
        QVERIFY(waitUntil([&] { return bluePixels() > 500; }));
    }

    // The wall screen's settings held centrally apply on the first
    // connection, not only from the next one: the demo's "Fyll skärmen"
    // and waiting times come from the server.
    void wallSettingsFromTheServersCopy()
    {
        // The fixture's responder is wrapped. Three settings are answered from the server's copy,
        // and everything else goes to CallServer. All three must be applied on this one
        // connection.
        Fixture f;
        const FakeServer::Responder server = CallServer(QStringLiteral("1.10.4"));
        f.server.setResponder([&](const QString& frame) -> QString {
            // Requests are matched by the ":Key:GETINITEXT" part of the frame, so each setting
            // gets its own answer.
            if (frame.contains(QStringLiteral(":FillBoard:GETINITEXT"))
                || frame.contains(QStringLiteral(":ShowWaitingTime:GETINITEXT")))
                return ComposeFrame(QStringLiteral("RETINITEXT"), {QStringLiteral("-1")});
            if (frame.contains(QStringLiteral(":EscalateAfterMinutes:GETINITEXT")))
                return ComposeFrame(QStringLiteral("RETINITEXT"), {QStringLiteral("3")});
            return server(frame);
        });
        TfrmTeskShowMain& w = *f.window;
        QVERIFY(!w.PaintBox1->wallSettings().FillBoard);
        w.show();
        QVERIFY(waitUntil([&] { return w.Label1->text() == QStringLiteral("Ansluten"); }));
        QVERIFY(waitUntil([&] { return w.PaintBox1->wallSettings().FillBoard; }));
        QVERIFY(w.PaintBox1->wallSettings().ShowWaitingTime);
        QCOMPARE(w.PaintBox1->wallSettings().EscalateAfterMinutes, 3);
        // A single connection shows the settings applied at the first connection, not after a
        // reconnect.
        QCOMPARE(f.server.connectionCount(), 1);
    }

    // Set only in the server's copy for this machine: read once the
    // connection is up, and at every later connection.
    void screenSaverFromTheServersCopy()
    {
        Fixture f;
        // Captured by reference, so a change below alters the answer given at the next connection.
        QString serverValue = QStringLiteral("-1");
        const FakeServer::Responder server = CallServer(QStringLiteral("1.10.4"));
        f.server.setResponder([&](const QString& frame) -> QString {
            if (frame.contains(QStringLiteral(":PreventScreenSaver:GETINITEXT")))
                return ComposeFrame(QStringLiteral("RETINITEXT"), {serverValue});
            return server(frame);
        });
        TfrmTeskShowMain& w = *f.window;
        QVERIFY(!w.isScreenSaverPrevented());
        w.show();
        QVERIFY(waitUntil([&] { return w.Label1->text() == QStringLiteral("Ansluten"); }));
        // Applied once the answer is in, which may come after the status.
        QVERIFY(waitUntil([&] { return w.isScreenSaverPrevented(); }));

        serverValue = QStringLiteral("0");
        // Reconnects by hand. The second connection asks again and gets "0", which must turn
        // prevention off.
        w.connection().ConnectToServer(false);
        QVERIFY(waitUntil([&] { return f.server.connectionCount() == 2 && w.Label1->text() == QStringLiteral("Ansluten"); }));
        QVERIFY(waitUntil([&] { return !w.isScreenSaverPrevented(); }));
    }

    // A broken first picture is reported as a load error, and the rotation
    // still starts: the next picture may be fine.
    void brokenFirstBackground()
    {
        // A file under the name of the first background that starts with "BM" but is not a bitmap.
        QTemporaryDir pictures;
        QFile broken(pictures.filePath(QStringLiteral("TESK_VistorBackground_0.bmp")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("BM this is no bitmap");
        broken.close();

        TempSettings temp;
        RecordingMessages messages;
        ClientIdentity identity(temp.settings(), {});
        MainWindowServices s;
        s.settings = &temp.settings();
        s.identity = &identity;
        s.messages = &messages;
        // Points the window's pictures at the temporary folder; the trailing slash is added
        // because the file name is appended to it.
        s.initInstallationPaths = [&] {
            return InstallationPaths{pictures.path() + QLatin1Char('/'), QStringLiteral("_test_TESK\\"), QString()};
        };
        s.trayAvailable = [] { return false; };
        TfrmTeskShowMain w(std::move(s));

        // Construction alone reports the error, before the window is shown.
        QCOMPARE(messages.infos.size(), 1);
        QVERIFY2(messages.infos[0].startsWith(QStringLiteral("Error loading background bitmap!\r\r")),
                 qPrintable(messages.infos[0]));
        // Longer than the fixed prefix, so a reason follows it.
        QVERIFY(messages.infos[0].size() > int(qstrlen("Error loading background bitmap!\r\r")));
        // The rotation timer runs with three minutes even though the first picture failed.
        QVERIFY(w.PaintBox1->backgroundTimerActive());
        QCOMPARE(w.PaintBox1->backgroundTimerIntervalMs(), 3 * 60000);
    }

    // Read from the user settings while the window is constructed; no connection is needed.
    void screenSaverSetting()
    {
        QFETCH(QString, value);
        Fixture f({}, [&](TempSettings& t) {
            if (!value.isEmpty())
                t.setUser(QStringLiteral("TESK"), QStringLiteral("PreventScreenSaver"), value);
        });
        QTEST(f.window->isScreenSaverPrevented(), "prevented");
    }

    // A refused build's reason reaches the status line; a build that took
    // over closes the window for good.
    void buildHandover_data()
    {
        QTest::addColumn<bool>("reportsUp");
        QTest::newRow("refused: the reason on the status line") << false;
        QTest::newRow("taken over: the window closes for good") << true;
    }

    void buildHandover()
    {
        QFETCH(bool, reportsUp);
        Fixture f;
        TfrmTeskShowMain& w = *f.window;
        // The limit is in milliseconds; the expected status text gives it as 600 s.
        BuildHandover handover(600000);
        ConnectBuildHandover(handover, w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTemporaryDir dir;
        // Begins a handover to the given build number, with a path inside the temporary folder.
        handover.begin(dir.filePath(QStringLiteral("TESKVistor")), 11016);
        if (reportsUp) {
            // When the new build reports that it is up, the window is marked to close for good and
            // is hidden.
            QVERIFY(handover.newBuildUp());
            QVERIFY(w.CloseNow);
            QVERIFY(!w.isVisible());
            return;
        }
        QSignalSpy refused(&handover, &BuildHandover::refused);
        // The handover logs a warning when it refuses; the test declares it as expected.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not report that it is up")));
        // Takes the handover's child QTimer as its time limit.
        auto* limit = handover.findChild<QTimer*>();
        QVERIFY(limit);
        // Started at 0 so that it runs out on the next pass of the event loop instead of after ten
        // minutes.
        limit->start(0);
        QVERIFY(refused.wait(5000));
        QCOMPARE(w.Label1->text(),
                 QStringLiteral("Ny version 11016 startade inte (den meddelade inte inom 600 s att den var ig\u00E5ng) - "
                                "programmet forts\u00E4tter med nuvarande version"));
        // A refusal leaves the window running and visible.
        QVERIFY(!w.CloseNow);
        QVERIFY(w.isVisible());
    }
};

// Creates the application and runs each private slot in turn; the slots ending in _data supply the
// rows for their tests.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
