/*
 * Tests how the system-register dialog fills its pages from stored settings and server-held
 * settings, using SysRegFixture, which connects the dialog to a fake server answering from
 * serverIni. Helpers swap the fake server's responder so that chosen requests are held back,
 * letting tests answer them late, out of order or never. With that, tests show that "Spara" stays
 * disabled until a page's reads and list answers are in, and that loads which overlap or lose
 * their connection end with the newest answers. Other tests cover tab visibility by connection,
 * and how each page parses, defaults and clamps the values it reads.
 */
#include "SysRegFixture.h"

#include "sysreg/ClientPage.h"
#include "sysreg/OvrigtPage.h"
#include "sysreg/RadioGroup.h"
#include "sysreg/ServerPage.h"
#include "sysreg/WallPage.h"

#include "protocol/Framing.h"
#include "protocol/TextHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QRadioButton>
#include <QStyle>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace tesk;
using tesk::test::SysRegFixture;
using tesk::test::waitUntil;

// Needed so that SysRegPage and std::optional<QString> can be QTest data columns and QFETCH types.
Q_DECLARE_METATYPE(tesk::SysRegPage)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString TESK = QStringLiteral("TESK");
const QString SS = QStringLiteral("ServerSettings");

// One digit per page in a fixed order (server, client, voice, Övrigt); "1000", for example, means
// only the server tab is shown.
QString ShownTabs(const TfrmSystreg& d)
{
    QString s;
    for (SysRegPage p : {SysRegPage::tsServersettings, SysRegPage::tsClientSettings, SysRegPage::tsVoice,
                         SysRegPage::tsOvrigtShow})
        s += d.isTabShown(p) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// "Key=Value" into the user layer of `section`.
void Store(SysRegFixture& f, const QString& section, const QStringList& pairs)
{
    for (const QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        f.temp.setUser(section, pair.left(eq), pair.mid(eq + 1));
    }
}

// Each entry is "name=value" and compared with f.state(name), with "$PORT" replaced by the fake
// server's port. A QVERIFY or QFAIL here returns from this helper only.
void CompareStates(SysRegFixture& f, const QStringList& expected)
{
    // The page is complete once the server has answered what it read.
    QVERIFY(f.pageLoaded());
    for (const QString& e : expected) {
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        const QString name = e.left(eq);
        QString want = e.mid(eq + 1);
        want.replace(QStringLiteral("$PORT"), QString::number(f.server.port()));
        const QString got = f.state(name);
        if (got != want)
            QFAIL(qPrintable(name + QStringLiteral(": got \"") + got + QStringLiteral("\", want \"") + want
                             + QLatin1Char('"')));
    }
}

// From now on the server holds back (into `held`) every request whose frame
// contains `marker`, and answers the rest as usual.
void HoldRequests(SysRegFixture& f, QStringList& held, const QString& marker)
{
    // The lambda keeps references to `f` and `held`, so both must outlive the responder, which
    // stays in place until the next setResponder. Held frames get no answer.
    f.server.setResponder([&f, &held, marker](const QString& frame) -> QString {
        if (!frame.contains(marker))
            return f.answer(frame);
        held << frame;
        return {};
    });
}

// Shows the dialog on `page` with the server holding back the requests that
// contain `marker`; true once `count` of them are held.
bool ShowPageHolding(SysRegFixture& f, SysRegPage page, QStringList& held, const QString& marker, qsizetype count)
{
    // The responder is set before the dialog shows, so that the page's first requests are already
    // held.
    HoldRequests(f, held, marker);
    f.dialog->show();
    f.dialog->SetTabs(page);
    return waitUntil([&] { return held.size() >= count; });
}

// Answers the held requests whose command is one of `commands`.
void AnswerHeld(SysRegFixture& f, const QStringList& held, const QStringList& commands)
{
    // Field 0 of a frame is the frame sign plus the command, such as "¤GETALLCALLABLES". mid(1)
    // drops the sign before matching, and each held frame is answered as the fixture would answer
    // it.
    for (const QString& frame : held) {
        if (commands.contains(GetField(frame, 0, QLatin1Char(':')).mid(1)))
            f.server.send(f.answer(frame));
    }
}

} // namespace

class TestSysRegLoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks the dialog's fixed texts, size, read-only fields, flags and control ranges straight
    // after construction, with no connection.
    void captions()
    {
        SysRegFixture f;
        TfrmSystreg& d = *f.dialog;
        QCOMPARE(d.windowTitle(), QStringLiteral("Systemregister"));
        QCOMPARE(d.size(), QSize(573, 391));
        QVERIFY(!d.isModal()); // shown beside the board, never in a loop of its own
        QCOMPARE(d.PageControl1->tabText(0), QStringLiteral("Serverinställningar/utseende"));
        QCOMPARE(d.PageControl1->tabText(1), QStringLiteral("Klientinställningar"));
        QCOMPARE(d.PageControl1->tabText(2), QStringLiteral("Röstinställningar"));
        QCOMPARE(d.PageControl1->tabText(3), QStringLiteral("Övrigt"));
        QCOMPARE(d.btnSave->text(), QStringLiteral("Spara"));
        QCOMPARE(d.btnCancel->text(), QStringLiteral("Ångra"));
        QCOMPARE(d.btnReturn->text(), QStringLiteral("Återgå"));
        QVERIFY(d.tsServersettings->edUpdateServername->isReadOnly());
        QVERIFY(d.tsServersettings->edUpdateServerport->isReadOnly());
        QVERIFY(d.tsServersettings->edServerver->isReadOnly());
        QVERIFY(!d.FClickedSpara);
        QVERIFY(!d.FThemeChanged());
        // The styles Qt offers, the one in use chosen.
        QComboBox* styles = d.tsServersettings->ComboBox1;
        QVERIFY(styles->count() > 0);
        // Compared in lower case because the combo's text and the style's name may differ in
        // letter case.
        QCOMPARE(styles->currentText().toLower(), QApplication::style()->name().toLower());
        QCOMPARE(d.tsOvrigtShow->SpinEdit3->minimum(), 1);
        QCOMPARE(d.tsOvrigtShow->SpinEdit3->maximum(), 60);
        QCOMPARE(d.tsOvrigtShow->wwDBComboBox1->maxVisibleItems(), 12);
        QVERIFY(!d.tsOvrigtShow->wwDBComboBox1->isEnabled());
    }

    // Without a connection only the server tab is shown, and any asked page lands there; with one,
    // all four are shown and the asked page becomes current.
    void tabs_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<SysRegPage>("asked");
        QTest::addColumn<SysRegPage>("current");
        QTest::addColumn<QString>("shown");

        QTest::newRow("not connected, client asked") << false << SysRegPage::tsClientSettings
                                                     << SysRegPage::tsServersettings << "1000";
        QTest::newRow("not connected, voice asked") << false << SysRegPage::tsVoice << SysRegPage::tsServersettings
                                                    << "1000";
        QTest::newRow("connected, client asked") << true << SysRegPage::tsClientSettings
                                                 << SysRegPage::tsClientSettings << "1111";
        QTest::newRow("connected, Övrigt asked") << true << SysRegPage::tsOvrigtShow << SysRegPage::tsOvrigtShow
                                                 << "1111";
        QTest::newRow("connected, server asked") << true << SysRegPage::tsServersettings
                                                 << SysRegPage::tsServersettings << "1111";
    }

    void tabs()
    {
        QFETCH(bool, connected);
        QFETCH(SysRegPage, asked);
        SysRegFixture f;
        if (connected)
            QVERIFY(f.connectToServer());
        // Another page first, so that the asked one has to become current.
        f.dialog->SetTabs(SysRegPage::tsVoice);
        f.dialog->SetTabs(asked);
        QTEST(f.dialog->currentPage(), "current");
        QTEST(ShownTabs(*f.dialog), "shown");
    }

    // Losing the connection leaves the tabs as they are. Only the next SetTabs hides them, moves
    // to the server page and reloads its fields, shown here by the ServerName stored after the
    // loss.
    void tabsFollowTheConnectionOnlyInSetTabs()
    {
        SysRegFixture f;
        QVERIFY(f.connectToServer());
        f.dialog->SetTabs(SysRegPage::tsVoice);
        QCOMPARE(f.dialog->currentPage(), SysRegPage::tsVoice);

        f.server.dropClient();
        QVERIFY(waitUntil([&] { return !f.connection->isConnected(); }));
        QCOMPARE(ShownTabs(*f.dialog), QStringLiteral("1111"));

        f.temp.setUser(SS, QStringLiteral("ServerName"), QStringLiteral("after.loss"));
        f.dialog->SetTabs(f.dialog->currentPage());
        QCOMPARE(f.dialog->currentPage(), SysRegPage::tsServersettings);
        QCOMPARE(ShownTabs(*f.dialog), QStringLiteral("1000"));
        QCOMPARE(f.state("edServername"), QStringLiteral("after.loss"));
    }

    void aPickedTabLoadsOnce_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("requests");
        // Two requests (this machine's copy, the shared one), by the first
        // fill only: the fill with the answers asks nothing.
        QTest::newRow("read by the page alone") << "QuietMode" << 2;
        // Fetched at connection and not read since: taken as it is.
        QTest::newRow("fetched at connection") << "RepeatSayInfoTimer" << 0;
    }

    void aPickedTabLoadsOnce()
    {
        QFETCH(QString, key);
        SysRegFixture f;
        // Kept at 0 so that no server answer counts as expired while the test waits.
        f.temp.settings().setClock([] { return qint64(0); }); // answers stay new
        QVERIFY(f.connectToServer());
        f.dialog->SetTabs(SysRegPage::tsServersettings);
        QVERIFY(f.pageLoaded());
        // Waits until the server copy has nothing outstanding, so requests left over from the
        // first page are not counted as the Övrigt page's.
        QVERIFY(waitUntil([&] { return !f.temp.settings().IsWaitingForServer(); }));
        f.server.clearReceived();
        f.dialog->PageControl1->setCurrentIndex(3); // the user picks "Övrigt"
        // The spy is created after the switch and still catches the signal, because the load's
        // answers arrive in later turns of the event loop.
        QSignalSpy loaded(f.dialog.get(), &TfrmSystreg::pageLoaded);
        QVERIFY(waitUntil([&] { return !loaded.isEmpty(); }));
        QVERIFY(f.allSentArrived());
        QCOMPARE(loaded.size(), 1);
        // ":key:" matches frames naming exactly that key, so QuietMode does not also match a
        // longer key that contains it.
        QTEST(int(f.server.frames().filter(QLatin1Char(':') + key + QLatin1Char(':')).size()), "requests");
    }

    // Keys on the fake server are "machine\\section|key": `mine` is this machine's copy and
    // `shared` is the copy with no machine. In row one, nothing stored and no connection gives
    // "ERROR" and 0 for both servers. With no connection the update server fields show the main
    // server's name and port, and a stored UpdateServerName is not shown. A port that is not a
    // number shows 0. Connected, the update name comes from this machine's copy and the port from
    // the shared one. An update port that is not a number makes both update fields fall back to
    // the connection's host and port.
    void serverPage_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("onServer");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QStringList>("expected");

        const QString mine = QStringLiteral("TESTMACHINE\\ServerSettings|");
        const QString shared = QStringLiteral("\\ServerSettings|");
        QTest::newRow("first start") << QStringList{} << QStringList{} << false
                                     << QStringList{"edServername=ERROR", "edServerport=0", "edServerver=",
                                                    "edUpdateServername=ERROR", "edUpdateServerport=0",
                                                    "edUpdateServerver=2.3.4"};
        QTest::newRow("stored, not connected")
            << QStringList{"ServerName=callsrv01", "ServerPort=4000", "UpdateServerName=local.only"} << QStringList{}
            << false
            << QStringList{"edServername=callsrv01", "edServerport=4000", "edUpdateServername=callsrv01",
                           "edUpdateServerport=4000"};
        QTest::newRow("port not a number") << QStringList{"ServerName=callsrv01", "ServerPort=40a"} << QStringList{}
                                           << false << QStringList{"edServerport=0", "edUpdateServerport=0"};
        QTest::newRow("connected, update server on the server")
            << QStringList{} << QStringList{mine + "UpdateServerName=upd01", shared + "UpdateServerPort=4711"} << true
            << QStringList{"edServername=127.0.0.1", "edServerport=$PORT", "edServerver=1.10.5",
                           "edUpdateServername=upd01", "edUpdateServerport=4711"};
        QTest::newRow("connected, update port not a number")
            << QStringList{} << QStringList{mine + "UpdateServerPort=fyra"} << true
            << QStringList{"edUpdateServername=127.0.0.1", "edUpdateServerport=$PORT"};
    }

    // serverIni is filled before connecting so the server already holds the values, while the
    // stored settings are written only after the connection is up.
    void serverPage()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, onServer);
        QFETCH(bool, connect);
        QFETCH(QStringList, expected);
        SysRegFixture f;
        for (const QString& s : onServer) {
            const qsizetype eq = s.indexOf(QLatin1Char('='));
            f.serverIni.insert(s.left(eq), s.mid(eq + 1));
        }
        if (connect)
            QVERIFY(f.connectToServer());
        Store(f, SS, stored);
        f.dialog->SetTabs(SysRegPage::tsServersettings);
        CompareStates(f, expected);
        QVERIFY(f.messages.infos.isEmpty());
    }

    // Truth values such as -1, True and 1 give a checked box, and 0 or false an unchecked one.
    // Visibility is clamped above (7 gives 2) but -3 passes through as -1, and a non-number gives
    // 1. A missing Painteffect follows Visibility (0 gives off, 1 or 2 gives on), but a stored one
    // wins. SayBalloonInfo beats QuietMode, neither gives the sound mode, which enables the sound
    // list, and "ja" counts as false. Sounds match in any letter case, and an unknown one selects
    // nothing. Minutes are kept within 1..60, a non-number gives 1, and ShowMode 5 gives 1.
    void ovrigtPage_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("nothing stored")
            << QStringList{}
            << QStringList{"RadioGroup1=1", "cbPainteffect=1", "RadioGroup2=0", "enabled:wwDBComboBox1=0",
                           "wwDBComboBox1=-1", "cbBallooninfo=0", "cbAktivarteKlient=0", "cbRepeatSay=1",
                           "SpinEdit3=5", "cbChangeBackground=1", "SpinEdit4=3", "cbRefreshconnection=0",
                           "SpinEdit5=1", "cbPreventScreenSaver=0", "RadioGroup3=0", "Label14=Tahoma", "Edit6=",
                           "Edit10="};
        QTest::newRow("everything stored")
            << QStringList{"ActivateClientOnBalloon=-1", "ShowBalloonInfo=True", "RepeatSayInfo=0",
                           "RepeatSayInfoTimer=12", "ChangeBackground=false", "PreventScreenSaver=1",
                           "RefreshConnection=-1", "RefreshConnectionTimer=30", "ChangeBackgroundTimer=7",
                           "Visibility=2", "Painteffect=0", "ShowFontName=Verdana", "CallPrefix= Kallad: ",
                           "ConfirmPrefix=Ok", "ShowMode=1", "SayBalloonInfo=0", "QuietMode=0",
                           "ActiveWindowsSound=complete"}
            << QStringList{"cbAktivarteKlient=1", "cbBallooninfo=1", "cbRepeatSay=0", "SpinEdit3=12",
                           "cbChangeBackground=0", "cbPreventScreenSaver=1", "cbRefreshconnection=1", "SpinEdit5=30",
                           "SpinEdit4=7", "RadioGroup1=2", "cbPainteffect=0", "Label14=Verdana",
                           "Edit6= Kallad: ", "Edit10=Ok", "RadioGroup3=1", "RadioGroup2=2",
                           "enabled:wwDBComboBox1=1", "wwDBComboBox1=1"};
        QTest::newRow("Visibility 7") << QStringList{"Visibility=7"} << QStringList{"RadioGroup1=2"};
        QTest::newRow("Visibility -3") << QStringList{"Visibility=-3"} << QStringList{"RadioGroup1=-1"};
        QTest::newRow("Visibility not a number") << QStringList{"Visibility=max"} << QStringList{"RadioGroup1=1"};
        QTest::newRow("Painteffect missing, Visibility 0") << QStringList{"Visibility=0"}
                                                           << QStringList{"cbPainteffect=0"};
        QTest::newRow("Painteffect missing, Visibility 1") << QStringList{"Visibility=1"}
                                                           << QStringList{"cbPainteffect=1"};
        QTest::newRow("Painteffect missing, Visibility 2") << QStringList{"Visibility=2"}
                                                           << QStringList{"cbPainteffect=1"};
        QTest::newRow("Painteffect stored, Visibility 0") << QStringList{"Visibility=0", "Painteffect=-1"}
                                                          << QStringList{"cbPainteffect=1"};
        QTest::newRow("say and quiet both set: say wins")
            << QStringList{"SayBalloonInfo=-1", "QuietMode=-1"}
            << QStringList{"RadioGroup2=1", "enabled:wwDBComboBox1=0"};
        QTest::newRow("quiet only") << QStringList{"SayBalloonInfo=0", "QuietMode=-1"}
                                    << QStringList{"RadioGroup2=0"};
        QTest::newRow("neither: play a sound") << QStringList{"SayBalloonInfo=0", "QuietMode=0"}
                                               << QStringList{"RadioGroup2=2", "enabled:wwDBComboBox1=1"};
        QTest::newRow("say not a truth value") << QStringList{"SayBalloonInfo=ja", "QuietMode=0"}
                                               << QStringList{"RadioGroup2=2"};
        QTest::newRow("sound in other letter case") << QStringList{"ActiveWindowsSound=MESSAGE"}
                                                    << QStringList{"wwDBComboBox1=2"};
        QTest::newRow("sound not installed") << QStringList{"ActiveWindowsSound=.Default"}
                                             << QStringList{"wwDBComboBox1=-1"};
        QTest::newRow("minutes 0") << QStringList{"RepeatSayInfoTimer=0"} << QStringList{"SpinEdit3=1"};
        QTest::newRow("minutes above 60") << QStringList{"ChangeBackgroundTimer=600"} << QStringList{"SpinEdit4=60"};
        QTest::newRow("minutes not a number") << QStringList{"RefreshConnectionTimer=tio"}
                                              << QStringList{"SpinEdit5=1"};
        QTest::newRow("ShowMode 5") << QStringList{"ShowMode=5"} << QStringList{"RadioGroup3=1"};
    }

    // The sound list holds the fixture's three labels, and loading must not play any of them.
    void ovrigtPage()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, expected);
        SysRegFixture f;
        QVERIFY(f.connectToServer());
        Store(f, TESK, stored);
        f.dialog->SetTabs(SysRegPage::tsOvrigtShow);
        QCOMPARE(f.dialog->currentPage(), SysRegPage::tsOvrigtShow);
        CompareStates(f, expected);
        QCOMPARE(f.dialog->tsOvrigtShow->wwDBComboBox1->count(), 3);
        QVERIFY(f.played.isEmpty());
    }

    // Escalation 0 or a non-number is off, with the box left at its default of 10, and 999 is
    // clamped to 240. Night times written as "22.00" and "6.05" are shown as "22:00" and "06:05".
    // "Av" gives empty fields, and night mode is on only when both times parse. Brightness is
    // clamped to 100.
    void wallPage_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("expected");

        // Nothing stored: every feature off, the numbers at their defaults.
        QTest::newRow("nothing stored")
            << QStringList{}
            << QStringList{"cbShowWaitingTime=0", "cbEscalate=0", "SeEscalate=10", "enabled:seEscalateAfter=0",
                           "cbNightMode=0", "edNightFrom=", "edNightTo=", "seNightBrightness=40", "seNightVolume=50",
                           "enabled:edNightFrom=0", "cbFillBoard=0"};
        QTest::newRow("everything stored")
            << QStringList{"ShowWaitingTime=-1", "EscalateAfterMinutes=15", "NightFrom=22:00", "NightTo=06:00",
                           "NightBrightness=25", "NightVolume=10", "FillBoard=-1"}
            << QStringList{"cbShowWaitingTime=1", "cbEscalate=1", "SeEscalate=15", "enabled:seEscalateAfter=1",
                           "cbNightMode=1", "edNightFrom=22:00", "edNightTo=06:00", "seNightBrightness=25",
                           "seNightVolume=10", "enabled:edNightFrom=1", "cbFillBoard=1"};
        QTest::newRow("waiting time as True") << QStringList{"ShowWaitingTime=True"}
                                              << QStringList{"cbShowWaitingTime=1"};
        QTest::newRow("waiting time not a truth value") << QStringList{"ShowWaitingTime=ja"}
                                                        << QStringList{"cbShowWaitingTime=0"};
        QTest::newRow("escalation 0 is off") << QStringList{"EscalateAfterMinutes=0"}
                                             << QStringList{"cbEscalate=0", "SeEscalate=10"};
        QTest::newRow("escalation not a number") << QStringList{"EscalateAfterMinutes=tio"}
                                                 << QStringList{"cbEscalate=0"};
        QTest::newRow("escalation above the box") << QStringList{"EscalateAfterMinutes=999"}
                                                  << QStringList{"cbEscalate=1", "SeEscalate=240"};
        QTest::newRow("night as the dialog stores it") << QStringList{"NightFrom=22.00", "NightTo=6.05"}
                                                       << QStringList{"cbNightMode=1", "edNightFrom=22:00",
                                                                      "edNightTo=06:05"};
        QTest::newRow("night off as the dialog stores it") << QStringList{"NightFrom=Av", "NightTo=Av"}
                                                           << QStringList{"cbNightMode=0", "edNightFrom=",
                                                                          "edNightTo="};
        QTest::newRow("night with one time only") << QStringList{"NightFrom=22:00"}
                                                  << QStringList{"cbNightMode=0", "edNightFrom=22:00"};
        QTest::newRow("night times broken") << QStringList{"NightFrom=22", "NightTo=06:00"}
                                            << QStringList{"cbNightMode=0", "edNightFrom=22"};
        QTest::newRow("brightness above 100") << QStringList{"NightBrightness=250"}
                                              << QStringList{"seNightBrightness=100"};
    }

    // The data rows name the escalation box "SeEscalate"; the name is changed to the control's
    // before comparing. Each entry is compared on its own, so a failure reports exactly one
    // control.
    void wallPage()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, expected);
        SysRegFixture f;
        QVERIFY(f.connectToServer());
        Store(f, TESK, stored);
        f.dialog->SetTabs(SysRegPage::tsWallScreen);
        QCOMPARE(f.dialog->currentPage(), SysRegPage::tsWallScreen);
        QCOMPARE(f.dialog->PageControl1->tabText(f.dialog->PageControl1->currentIndex()),
                 QStringLiteral("Väggskärm"));
        for (QString e : expected)
            CompareStates(f, {e.replace(QStringLiteral("SeEscalate"), QStringLiteral("seEscalateAfter"))});
    }

    // The wall-screen page is placed right after "Övrigt", and only while connected; without a
    // connection SetTabs falls back to the server page.
    void wallPageOnlyWhileConnected()
    {
        SysRegFixture f;
        f.dialog->SetTabs(SysRegPage::tsWallScreen);
        QCOMPARE(f.dialog->currentPage(), SysRegPage::tsServersettings);
        QVERIFY(!f.dialog->isTabShown(SysRegPage::tsWallScreen));
        QVERIFY(f.connectToServer());
        f.dialog->SetTabs(SysRegPage::tsWallScreen);
        QVERIFY(f.dialog->isTabShown(SysRegPage::tsWallScreen));
        // After "Övrigt".
        QCOMPARE(f.dialog->PageControl1->indexOf(f.dialog->tsWallScreen),
                 f.dialog->PageControl1->indexOf(f.dialog->tsOvrigtShow) + 1);
    }

    void ovrigtPageAgainAfterEdits()
    {
        // Each load rewrites every control; nothing of the last one stays.
        SysRegFixture f;
        QVERIFY(f.connectToServer());
        Store(f, TESK, {QStringLiteral("SayBalloonInfo=0"), QStringLiteral("QuietMode=0"),
                        QStringLiteral("ActiveWindowsSound=bell")});
        f.dialog->SetTabs(SysRegPage::tsOvrigtShow);
        CompareStates(f, {QStringLiteral("wwDBComboBox1=0")});
        // The stored sound is no longer among the fixture's sound labels, which are now just
        // "bell", so the reload must clear the old selection and rebuild the list.
        f.temp.setUser(TESK, QStringLiteral("ActiveWindowsSound"), QStringLiteral("gone"));
        f.options.soundLabels = {QStringLiteral("bell")};
        f.dialog->btnCancel->click();
        CompareStates(f, {QStringLiteral("wwDBComboBox1=-1")});
        QCOMPARE(f.dialog->tsOvrigtShow->wwDBComboBox1->count(), 1);
        QCOMPARE(f.dialog->tsOvrigtShow->wwDBComboBox1->currentText(), QString());
    }

    // Works without a connection: button 2 (play a sound) enables the list and button 1 disables
    // it.
    void soundModeEnablesTheList()
    {
        SysRegFixture f;
        OvrigtPage& p = *f.dialog->tsOvrigtShow;
        p.RadioGroup2->button(2)->click();
        QVERIFY(p.wwDBComboBox1->isEnabled());
        p.RadioGroup2->button(1)->click();
        QVERIFY(!p.wwDBComboBox1->isEnabled());
    }

    // Only activated, the signal of a user's pick, plays the sound; index 1 is "complete" among
    // the fixture's labels.
    void pickingASoundPlaysIt()
    {
        SysRegFixture f;
        QVERIFY(f.connectToServer());
        f.dialog->SetTabs(SysRegPage::tsOvrigtShow);
        QComboBox* list = f.dialog->tsOvrigtShow->wwDBComboBox1;
        Q_EMIT list->activated(1);
        QCOMPARE(f.played, QStringList{QStringLiteral("complete")});
        // Chosen by the program (a load), nothing plays.
        list->setCurrentIndex(2);
        QCOMPARE(f.played.size(), 1);
    }

    void fontPicker_data()
    {
        QTest::addColumn<std::optional<QString>>("pick");
        QTest::addColumn<QString>("shown");
        QTest::newRow("picked") << std::optional<QString>(QStringLiteral("DejaVu Serif")) << "DejaVu Serif";
        QTest::newRow("cancelled") << std::optional<QString>() << "Courier";
    }

    // The picker is handed the font currently shown, as fontAsked records; when it is cancelled,
    // the label keeps "Courier".
    void fontPicker()
    {
        QFETCH(std::optional<QString>, pick);
        SysRegFixture::Options o;
        o.fontPick = pick;
        SysRegFixture f(o);
        QVERIFY(f.connectToServer());
        f.temp.setUser(TESK, QStringLiteral("ShowFontName"), QStringLiteral("Courier"));
        f.dialog->SetTabs(SysRegPage::tsOvrigtShow);
        f.dialog->tsOvrigtShow->BitBtn14->click();
        QCOMPARE(f.fontAsked, QStringList{QStringLiteral("Courier")});
        QTEST(f.dialog->tsOvrigtShow->Label14->text(), "shown");
    }

    void styleListPickSetsThemeChanged()
    {
        SysRegFixture f;
        QComboBox* styles = f.dialog->tsServersettings->ComboBox1;
        styles->setCurrentIndex(0); // by the program: not a pick
        QVERIFY(!f.dialog->FThemeChanged());
        Q_EMIT styles->activated(0);
        QVERIFY(f.dialog->FThemeChanged());
        f.dialog->btnCancel->click();
        QVERIFY(f.dialog->FThemeChanged());
    }

    // For ServerName the stored local value is emptied so that the read has to go to the server;
    // UpdateServerName is read from the server here without that step.
    void aNestedLoadWins_data()
    {
        QTest::addColumn<QString>("key");     // in ServerSettings
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("serverOnly"); // not stored here: asked of the server
        QTest::newRow("update server name") << "UpdateServerName" << "edUpdateServername" << false;
        QTest::newRow("server name") << "ServerName" << "edServername" << true;
    }

    // btnCancel starts the first load. The first request naming the key gets no answer; instead
    // the next turn of the loop starts a second load, which asks again and is answered
    // "later.host". Only 20 ms later does the first request's own answer, "earlier.host", arrive.
    // The page must end showing "later.host".
    void aNestedLoadWins()
    {
        // A settings read waits for the server; a version answer arriving
        // meanwhile reloads the page. The later load's values stand.
        QFETCH(QString, key);
        QFETCH(QString, control);
        QFETCH(bool, serverOnly);
        SysRegFixture f;
        // A clock that stands still: no limit runs out however slow the
        // machine is, and the order of the answers alone decides.
        f.temp.settings().setClock([] { return qint64(0); });
        QVERIFY(f.connectToServer());
        if (serverOnly)
            f.temp.setUser(QStringLiteral("ServerSettings"), key, QString());
        f.dialog->SetTabs(SysRegPage::tsServersettings);
        // Inserted after the first SetTabs, so only loads started later can see the new value.
        f.serverIni.insert(QStringLiteral("TESTMACHINE\\ServerSettings|") + key, QStringLiteral("later.host"));
        int asked = 0;
        const auto usual = f.answer;
        f.answer = [&](const QString& frame) -> QString {
            if (!frame.contains(QLatin1Char(':') + key + QLatin1Char(':')) || ++asked > 1)
                return usual(frame);
            // The first load's question: its answer comes only after a
            // second load has started and asked again.
            QTimer::singleShot(0, f.dialog.get(), [&] {
                QTimer::singleShot(20, &f.server, [&] {
                    f.server.send(ComposeFrame(QStringLiteral("RETINITEXT"), {QStringLiteral("earlier.host")}));
                });
                f.dialog->SetTabs(SysRegPage::tsServersettings);
            });
            return {};
        };
        f.dialog->btnCancel->click();
        // Reads do not wait: the newest answer is what the page shows once
        // it is loaded again.
        const SettingKey asking{QStringLiteral("ServerSettings"), key};
        QVERIFY(waitUntil([&] {
            // Waits until the key has no read outstanding, so the late "earlier.host" answer has
            // been taken in before the final reload.
            return asked >= 1 && f.dialog->btnSave->isEnabled() && !f.temp.settings().serverCopy()->isPending(asking);
        }));
        f.dialog->SetTabs(SysRegPage::tsServersettings);
        QVERIFY(waitUntil(
            [&] { return f.dialog->btnSave->isEnabled() && f.state(control) == QStringLiteral("later.host"); }));
    }

    void aNestedLoadDuringTheClientNameAsksOnce()
    {
        // The name the resource requests carry is the server's copy's; a
        // second load starts while the first one's lists are owed. Each load
        // asks for the lists once under that name, and "Spara" waits for the
        // later load's own answers, not for the first ones to come.
        SysRegFixture f;
        f.temp.settings().setClock([] { return qint64(0); });
        QVERIFY(f.connectToServer());
        // Makes the server's copy choose the automatic name, which is the name the list requests
        // are expected to carry.
        f.serverIni.insert(QStringLiteral("TESTMACHINE\\TESK|ClientNameUseDefault"), QStringLiteral("1"));
        f.dialog->SetTabs(SysRegPage::tsServersettings);
        QVERIFY(f.pageLoaded());
        QStringList held;
        // The first held list request starts the second load on the next turn of the loop, while
        // the first load's lists are still owed.
        f.server.setResponder([&](const QString& frame) -> QString {
            if (!frame.contains(QStringLiteral("CALLABLES:")))
                return f.answer(frame);
            held << frame;
            if (held.size() == 1)
                QTimer::singleShot(0, f.dialog.get(), [&] { f.dialog->SetTabs(SysRegPage::tsClientSettings); });
            return {};
        });
        f.server.clearReceived();
        f.dialog->SetTabs(SysRegPage::tsClientSettings);
        // Four held frames: two list requests per load.
        QVERIFY(waitUntil([&] { return held.size() == 4; }));
        QCOMPARE(f.state(QStringLiteral("enabled:btnSave")), QStringLiteral("0"));

        ClientPage& page = *f.dialog->tsClientSettings;
        // The first load's answers fill ListBox2 but leave "Spara" disabled, since only the second
        // load's own answers complete the page.
        f.server.send(f.answer(held[0]) + f.answer(held[1]));
        QVERIFY(waitUntil([&] { return page.ListBox2->count() == 1; }));
        QCOMPARE(f.state(QStringLiteral("enabled:btnSave")), QStringLiteral("0"));
        f.server.send(f.answer(held[2]) + f.answer(held[3]));
        QVERIFY(f.pageLoaded());
        QCOMPARE(page.ListBox2->item(0)->text(), QStringLiteral("Sköterska"));

        QVERIFY(f.allSentArrived());
        const QStringList frames = f.server.frames();
        const QString name = f.identity.GetClientName();
        QCOMPARE(frames.filter(QStringLiteral("\u00A4GETALLCALLABLES:") + name + QLatin1Char(':')).size(), 2);
        QCOMPARE(frames.filter(QStringLiteral("\u00A4GETSTATIONCALLABLES:") + name + QLatin1Char(':')).size(), 2);
    }

    // The posted frame is what the fixture's answers lead to, with the station's choice sent back
    // unchanged.
    void clientPageSaveWaitsForTheLists_data()
    {
        QTest::addColumn<QStringList>("answered"); // the list requests the server answers
        QTest::addColumn<bool>("givesUp");         // the page's wait runs out
        QTest::addColumn<QString>("posted");       // the list "Spara" sends; "-" none
        QTest::newRow("both lists answered")
            << QStringList{"GETALLCALLABLES", "GETSTATIONCALLABLES"} << false
            << "\u00A4POSTCALLABLESLIST:TESTMACHINE_Show:1:7:0:POSTCALLABLESLIST\u00A4";
        QTest::newRow("the station's list missing") << QStringList{"GETALLCALLABLES"} << true << "-";
        QTest::newRow("no list answered") << QStringList{} << true << "-";
    }

    // A 50 ms limit makes the page give up almost at once, while 600000 ms never runs out within
    // the test. The first click lands while "Spara" is disabled, and a disabled QPushButton's
    // click() does nothing, so only the second click can post. When the lists are missing, that
    // second click sends nothing and repeats the ResourcesMissing balloon.
    void clientPageSaveWaitsForTheLists()
    {
        // "Spara" on the client page sends the chosen resources over the
        // station's own: never before the server's lists are in, and not at
        // all when they did not come (with a word to the user).
        QFETCH(QStringList, answered);
        QFETCH(bool, givesUp);
        QFETCH(QString, posted);
        SysRegFixture::Options o;
        o.resourcesLimitMs = givesUp ? 50 : 600000;
        SysRegFixture f(o);
        f.temp.settings().setClock([] { return qint64(0); });
        QVERIFY(f.connectToServer());
        QStringList held;
        QVERIFY(ShowPageHolding(f, SysRegPage::tsClientSettings, held, QStringLiteral("CALLABLES:"), 2));
        QCOMPARE(held.size(), 2);
        QCOMPARE(f.state(QStringLiteral("enabled:btnSave")), QStringLiteral("0"));
        f.dialog->btnSave->click();

        AnswerHeld(f, held, answered);
        QVERIFY(f.pageLoaded());
        QCOMPARE(f.messages.balloons.size(), size_t(givesUp ? 1 : 0));
        if (givesUp)
            QCOMPARE(f.messages.balloons[0].text, ClientPage::ResourcesMissing);

        f.dialog->btnSave->click();
        QVERIFY(f.allSentArrived());
        const QStringList sent = f.server.frames().filter(QStringLiteral("POSTCALLABLESLIST"));
        QCOMPARE(sent, posted == QLatin1String("-") ? QStringList{} : QStringList{posted});
        if (givesUp)
            QCOMPARE(f.messages.balloons.back().text, ClientPage::ResourcesMissing);
    }

    // "a/b" counts the entries in ListBox1 and ListBox2; in "1/1" the station's answer has moved
    // one resource across.
    void clientPageListsAfterALostConnection_data()
    {
        QTest::addColumn<QStringList>("answeredBefore"); // answered on the lost connection
        QTest::addColumn<QString>("listsBefore");         // "all/chosen" entries then
        QTest::newRow("nothing answered before the loss") << QStringList{} << "0/0";
        QTest::newRow("all resources answered before the loss") << QStringList{"GETALLCALLABLES"} << "2/0";
        QTest::newRow("both answered before the loss")
            << QStringList{"GETALLCALLABLES", "GETSTATIONCALLABLES"} << "1/1";
    }

    void clientPageListsAfterALostConnection()
    {
        // The connection that carried the page's list requests is lost
        // before (all) their answers; the next one reloads the page, which
        // asks again. The lost connection's answers never come: the page is
        // complete with the new connection's, and "Spara" sends the choice.
        QFETCH(QStringList, answeredBefore);
        QFETCH(QString, listsBefore);
        SysRegFixture::Options o;
        o.resourcesLimitMs = 600000; // never the way out here
        // Reconnects on the next tick, so the test does not wait long after the drop.
        o.retryTickMs = 1;
        SysRegFixture f(o);
        f.temp.settings().setClock([] { return qint64(0); });
        QVERIFY(f.connectToServer());
        QStringList held;
        QVERIFY(ShowPageHolding(f, SysRegPage::tsClientSettings, held, QStringLiteral("CALLABLES:"), 2));
        QCOMPARE(held.size(), 2);
        ClientPage& page = *f.dialog->tsClientSettings;
        const auto lists = [&] {
            return QString::number(page.ListBox1->count()) + QLatin1Char('/') + QString::number(page.ListBox2->count());
        };
        AnswerHeld(f, held, answeredBefore);
        // What was answered is taken in before the loss.
        QVERIFY(waitUntil([&] { return lists() == listsBefore; }));
        // "Spara" may be enabled before the loss only when both lists were answered.
        const bool completeBefore = answeredBefore.size() == 2;
        QVERIFY(waitUntil([&] { return f.dialog->btnSave->isEnabled() == completeBefore; }));

        // The count is taken before the drop, so a higher count shows a fresh connection rather
        // than the old one.
        const int connections = f.server.connectionCount();
        f.server.dropClient();
        QVERIFY(waitUntil([&] { return f.server.connectionCount() > connections && f.handshakeDone(); }));
        // The version answer has loaded the page again: it asks anew.
        QVERIFY(waitUntil([&] { return held.size() == 4; }));
        QCOMPARE(f.dialog->currentPage(), SysRegPage::tsClientSettings);
        QCOMPARE(f.state(QStringLiteral("enabled:btnSave")), QStringLiteral("0"));
        // Only the new connection's two requests are answered; whatever was still held from the
        // old one stays unanswered.
        f.server.send(f.answer(held[2]) + f.answer(held[3]));
        QVERIFY(f.pageLoaded());
        QVERIFY(f.messages.balloons.empty());

        f.dialog->btnSave->click();
        QVERIFY(f.allSentArrived());
        QCOMPARE(f.server.frames().filter(QStringLiteral("POSTCALLABLESLIST")),
                 QStringList{"\u00A4POSTCALLABLESLIST:TESTMACHINE_Show:1:7:0:POSTCALLABLESLIST\u00A4"});
        QVERIFY(f.messages.balloons.empty());
    }

    void aLoadLostWithTheConnectionSavesNothing_data()
    {
        QTest::addColumn<bool>("undo");     // "Ångra" pressed while the connection is down
        QTest::addColumn<bool>("periodic"); // back by a periodic reconnection, which answers no version
        QTest::newRow("lost mid-load") << false << false;
        QTest::newRow("lost mid-load, then Ångra") << true << false;
        QTest::newRow("lost mid-load, back by a periodic reconnection") << false << true;
        QTest::newRow("lost mid-load, then Ångra, back by a periodic reconnection") << true << true;
    }

    void aLoadLostWithTheConnectionSavesNothing()
    {
        // The page's reads go out and the connection drops before their
        // answers: the page shows the controls' starting values, which
        // "Spara" must not store over the server's (in the local layers, which
        // every later read takes first). The next connection loads the page
        // again, and "Spara" then stores what the server holds.
        QFETCH(bool, undo);
        QFETCH(bool, periodic);
        SysRegFixture::Options o;
        // No reconnection happens until ConnectToServer is called below.
        o.retryTickMs = 600000; // back only when the test says so
        SysRegFixture f(o);
        f.temp.settings().setClock([] { return qint64(0); });
        // Not the box's starting value, so the reload is seen to take it.
        f.serverIni.insert(QStringLiteral("TESTMACHINE\\TESK|RepeatSayInfo"), QStringLiteral("-1"));
        QVERIFY(f.connectToServer());
        QStringList held;
        QVERIFY(ShowPageHolding(f, SysRegPage::tsOvrigtShow, held, QStringLiteral("GETINITEXT:"), 1));
        QCOMPARE(f.state(QStringLiteral("enabled:btnSave")), QStringLiteral("0"));

        // The copy that belonged to the lost connection; the wait below checks that its read for
        // RepeatSayInfo is no longer pending.
        ServerSettingsCopy* lost = f.temp.settings().serverCopy();
        QVERIFY(lost);
        const QList<SettingKey> keys{{TESK, QStringLiteral("RepeatSayInfo")}};
        f.server.dropClient();
        QVERIFY(waitUntil([&] { return !f.connection->isConnected() && !lost->anyPending(keys); }));
        // Those waiting on the reads are told on the next turn of the loop.
        QCoreApplication::processEvents();
        QCOMPARE(f.state(QStringLiteral("enabled:btnSave")), QStringLiteral("0"));
        if (undo) {
            f.dialog->btnCancel->click();
            QCoreApplication::processEvents();
            QCOMPARE(f.state(QStringLiteral("enabled:btnSave")), QStringLiteral("0"));
        }
        // Clicked while disabled, so nothing may reach the local layer; the empty value shows that
        // the controls' starting values were not stored.
        f.dialog->btnSave->click();
        QCOMPARE(f.local(TESK, QStringLiteral("RepeatSayInfo")), QString());

        // Back to answering every request, so the reconnection's reads come back.
        f.server.setResponder(f.answer);
        QSignalSpy loaded(f.dialog.get(), &TfrmSystreg::pageLoaded);
        // Both kinds of reconnection must reload the page, even the periodic one, which gets no
        // version answer.
        f.connection->ConnectToServer(periodic);
        QVERIFY(waitUntil([&] { return f.connection->isConnected() && !loaded.isEmpty(); }));
        QVERIFY(f.dialog->btnSave->isEnabled());
        QCOMPARE(f.dialog->currentPage(), SysRegPage::tsOvrigtShow);
        QVERIFY(f.dialog->tsOvrigtShow->cbRepeatSay->isChecked());
        f.dialog->btnSave->click();
        QCOMPARE(f.local(TESK, QStringLiteral("RepeatSayInfo")), QStringLiteral("-1"));
    }

    void theServerPageStaysSavableAfterALoss()
    {
        // The server page is how a lost connection is put right: its load,
        // lost mid-way, still ends with "Spara" enabled, and the name typed
        // is stored.
        SysRegFixture::Options o;
        o.retryTickMs = 600000;
        SysRegFixture f(o);
        f.temp.settings().setClock([] { return qint64(0); });
        QVERIFY(f.connectToServer());
        QStringList held;
        QVERIFY(ShowPageHolding(f, SysRegPage::tsServersettings, held, QStringLiteral("GETINITEXT:"), 1));
        QCOMPARE(f.state(QStringLiteral("enabled:btnSave")), QStringLiteral("0"));
        f.server.dropClient();
        // The load ends even with its read unanswered, and "Spara" then stores the typed name
        // locally although no connection is up.
        QVERIFY(f.pageLoaded());
        QVERIFY(!f.connection->isConnected());
        f.dialog->tsServersettings->edServername->setText(QStringLiteral("new.host"));
        f.dialog->btnSave->click();
        QCOMPARE(f.local(SS, QStringLiteral("ServerName")), QStringLiteral("new.host"));
    }

    void saveWaitsForTheServersAnswers_data()
    {
        QTest::addColumn<QString>("serverValue"); // RepeatSayInfo on the server
        QTest::addColumn<bool>("checked");        // the box once the page is loaded
        QTest::newRow("off on the server") << QStringLiteral("0") << false;
        QTest::newRow("on on the server") << QStringLiteral("-1") << true;
    }

    void saveWaitsForTheServersAnswers()
    {
        // The page's reads go to a server that answers late: "Spara" stays
        // disabled until the answers are in and the page shows them, so the
        // controls' starting values are never saved over the server's.
        QFETCH(QString, serverValue);
        QFETCH(bool, checked);
        SysRegFixture f;
        f.serverIni.insert(QStringLiteral("TESTMACHINE\\TESK|RepeatSayInfo"), serverValue);
        QVERIFY(f.connectToServer());
        QStringList held;
        QVERIFY(ShowPageHolding(f, SysRegPage::tsOvrigtShow, held, QStringLiteral("GETINITEXT:"), 1));
        QCOMPARE(f.state(QStringLiteral("enabled:btnSave")), QStringLiteral("0"));
        // Still disabled after a short wait, so no timer enables "Spara" ahead of the answers.
        QTest::qWait(30);
        QCOMPARE(f.state(QStringLiteral("enabled:btnSave")), QStringLiteral("0"));

        // The answers, in the order asked (a blank one asks the shared copy).
        QSignalSpy loaded(f.dialog.get(), &TfrmSystreg::pageLoaded);
        int answered = 0;
        // Answering one request may send further ones (a blank answer asks the shared copy), so
        // the loop keeps answering what is held until the page reports itself loaded.
        QVERIFY(waitUntil([&] {
            while (answered < held.size())
                f.server.send(f.answer(held.at(answered++)));
            return !loaded.isEmpty();
        }));
        QCOMPARE(f.state(QStringLiteral("enabled:btnSave")), QStringLiteral("1"));
        QCOMPARE(f.dialog->tsOvrigtShow->cbRepeatSay->isChecked(), checked);
    }
};

QTEST_MAIN(TestSysRegLoad)
#include "test_sysreg_load.moc"
