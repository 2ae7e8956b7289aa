/*
 * Qt Test cases that drive the system-registration dialog's Spara, Ångra, Escape and close paths
 * against the fake server in SysRegFixture. Each test builds a fixture, usually connects, opens
 * one page with SetTabs and waits for pageLoaded, sets widgets and clicks a button. It then checks
 * what the server received (storedOnServer), the machine's own copy (local), the balloons and
 * questions shown and the connection count. A server-page save disables the dialog for a pause
 * that ends in serverSaveFinished; only then are the connection and the full set of tabs rebuilt,
 * which several tests wait for before checking.
 */
#include "SysRegFixture.h"

#include "protocol/Framing.h"
#include "sysreg/WallPage.h"
#include "sysreg/FormValues.h"
#include "sysreg/OvrigtPage.h"
#include "sysreg/RadioGroup.h"
#include "sysreg/ServerPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace tesk;
using tesk::test::SysRegFixture;
using tesk::test::waitUntil;

// Registers SysRegPage with Qt's meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(tesk::SysRegPage)

namespace {

// Section names passed to storedOnServer and local: TESK holds the page settings, SS the server
// address.
const QString TESK = QStringLiteral("TESK");
const QString SS = QStringLiteral("ServerSettings");

// Counts received frames that contain the settings-write prefix anywhere in their text, since
// QStringList::filter matches substrings. Tests expect 0 to prove a refused or cancelled save
// wrote nothing to the server.
int SetIniFrames(const SysRegFixture& f)
{
    return int(f.server.frames().filter(QStringLiteral("\u00A4SETINITEXT:")).size());
}

} // namespace

// Each private slot is one test case; a slot whose name ends in _data supplies the rows for the
// slot of the same name.
class TestSysRegSave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // soundMode is the id of the RadioGroup2 button that ovrigtSave clicks. Rows with 18 or more
    // entries must match the sent list exactly and in order. The "quiet" row lists only the three
    // keys that depend on the mode and is checked by containment.
    void ovrigtSave_data()
    {
        QTest::addColumn<int>("soundMode");
        QTest::addColumn<int>("soundIndex");     // -1: none picked
        QTest::addColumn<bool>("emptyMinutes");  // SpinEdit3 emptied by the user
        QTest::addColumn<bool>("pickFont");
        QTest::addColumn<QStringList>("expected");

        // 19 keys: picking a sound adds ActiveWindowsSound=complete. Checkboxes are stored as -1
        // for checked and 0 for cleared.
        QTest::newRow("play a sound, one picked")
            << 2 << 1 << false << false
            << QStringList{"RepeatSayInfo=-1",     "ShowBalloonInfo=0",     "RepeatSayInfoTimer=9",
                           "ChangeBackground=0",   "RefreshConnection=-1",  "ChangeBackgroundTimer=4",
                           "RefreshConnectionTimer=60", "PreventScreenSaver=-1", "Painteffect=0",
                           "CallPrefix= Kallad ", "ConfirmPrefix=Klar!",  "Visibility=0",
                           "SayBalloonInfo=0",     "ShowFontName=Tahoma",   "QuietMode=0",
                           "ShowMode=1",           "PlayWindowsSound=-1",   "ActiveWindowsSound=complete",
                           "ActivateClientOnBalloon=-1"};
        // 18 keys: with no sound picked, ActiveWindowsSound is not sent, and the value seeded as
        // "kept" must stay in the local copy.
        QTest::newRow("play a sound, none picked")
            << 2 << -1 << false << false
            << QStringList{"RepeatSayInfo=-1",     "ShowBalloonInfo=0",     "RepeatSayInfoTimer=9",
                           "ChangeBackground=0",   "RefreshConnection=-1",  "ChangeBackgroundTimer=4",
                           "RefreshConnectionTimer=60", "PreventScreenSaver=-1", "Painteffect=0",
                           "CallPrefix= Kallad ", "ConfirmPrefix=Klar!",  "Visibility=0",
                           "SayBalloonInfo=0",     "ShowFontName=Tahoma",   "QuietMode=0",
                           "ShowMode=1",           "PlayWindowsSound=-1",   "ActivateClientOnBalloon=-1"};
        // SpinEdit3 is first set to 9 and then emptied, and the row expects RepeatSayInfoTimer=1,
        // not 9. The font comes from the fixture's fontPick option.
        QTest::newRow("say, minutes emptied, font picked")
            << 1 << -1 << true << true
            << QStringList{"RepeatSayInfo=-1",     "ShowBalloonInfo=0",     "RepeatSayInfoTimer=1",
                           "ChangeBackground=0",   "RefreshConnection=-1",  "ChangeBackgroundTimer=4",
                           "RefreshConnectionTimer=60", "PreventScreenSaver=-1", "Painteffect=0",
                           "CallPrefix= Kallad ", "ConfirmPrefix=Klar!",  "Visibility=0",
                           "SayBalloonInfo=-1",    "ShowFontName=DejaVu Serif", "QuietMode=0",
                           "ShowMode=1",           "PlayWindowsSound=0",    "ActivateClientOnBalloon=-1"};
        // Quiet mode (button 0) turns both voice and sound off and sets QuietMode=-1.
        QTest::newRow("quiet") << 0 << -1 << false << false
                               << QStringList{"SayBalloonInfo=0", "QuietMode=-1", "PlayWindowsSound=0"};
    }

    void wallSave_data()
    {
        QTest::addColumn<bool>("waiting");
        // With 0 the escalation box is cleared, but wallSave still puts 30 in the spin box, so an
        // expected 0 can only come from the cleared box.
        QTest::addColumn<int>("escalate"); // 0: box cleared
        QTest::addColumn<QString>("from"); // empty: night box cleared
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QStringList>("expected");

        // Times are typed with a colon and stored with a dot and two-digit hours, e.g. "6:30"
        // becomes "06.30".
        QTest::newRow("all on")
            << true << 12 << "22:00" << "6:30" << true
            << QStringList{"ShowWaitingTime=-1", "EscalateAfterMinutes=12", "NightFrom=22.00", "NightTo=06.30",
                           "NightBrightness=35", "NightVolume=20", "FillBoard=-1"};
        // With night mode off, both times are stored as "Av" even though the edits hold valid
        // times. Brightness and volume go out either way.
        QTest::newRow("all off")
            << false << 0 << "" << "" << false
            << QStringList{"ShowWaitingTime=0", "EscalateAfterMinutes=0", "NightFrom=Av", "NightTo=Av",
                           "NightBrightness=35", "NightVolume=20", "FillBoard=0"};
    }

    void wallSave()
    {
        QFETCH(bool, waiting);
        QFETCH(int, escalate);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, fill);
        QFETCH(QStringList, expected);
        SysRegFixture f;
        QVERIFY(f.connectToServer());
        f.dialog->SetTabs(SysRegPage::tsWallScreen);
        QVERIFY(f.pageLoaded());
        WallPage& p = *f.dialog->tsWallScreen;
        p.cbShowWaitingTime->setChecked(waiting);
        p.cbEscalate->setChecked(escalate > 0);
        // A cleared box still leaves 30 in the spin box, so the stored 0 must come from the
        // checkbox state.
        p.seEscalateAfter->setValue(escalate > 0 ? escalate : 30);
        p.cbNightMode->setChecked(!from.isEmpty());
        // Valid times are kept in the edits even with night mode off, so "Av" can only come from
        // the unchecked box and not from a failed parse.
        p.edNightFrom->setText(from.isEmpty() ? QStringLiteral("23:00") : from);
        p.edNightTo->setText(to.isEmpty() ? QStringLiteral("05:00") : to);
        p.seNightBrightness->setValue(35);
        p.seNightVolume->setValue(20);
        p.cbFillBoard->setChecked(fill);

        // Clears what the server has received so far, so the handshake's frames do not count
        // toward the waits and comparisons below.
        f.server.clearReceived();
        f.dialog->btnSave->click();
        QVERIFY(f.dialog->FClickedSpara);
        // Both copies of each setting go out; this machine's in the page's order.
        QVERIFY(f.server.waitForFrames(2 * int(expected.size())));
        // The server copy must match the row exactly, order included.
        QCOMPARE(f.storedOnServer(TESK), expected);
        for (const QString& e : expected) {
            // Splits at the first '=', so a value that keeps its spaces, such as " Kallad ", is
            // compared as is against the local copy.
            const qsizetype eq = e.indexOf(QLatin1Char('='));
            QCOMPARE(f.local(TESK, e.left(eq)), e.mid(eq + 1));
        }
        // A valid wall-page save shows no balloon.
        QVERIFY(f.messages.balloons.empty());
    }

    // "22" has no minutes, so the night time cannot be read. The save must show exactly one
    // balloon and write neither the local nor the server copy.
    void wallSaveRefusesNightWithoutTimes()
    {
        SysRegFixture f;
        QVERIFY(f.connectToServer());
        f.dialog->SetTabs(SysRegPage::tsWallScreen);
        QVERIFY(f.pageLoaded());
        WallPage& p = *f.dialog->tsWallScreen;
        p.cbNightMode->setChecked(true);
        p.edNightFrom->setText(QStringLiteral("22"));
        p.edNightTo->setText(QStringLiteral("06:00"));
        f.server.clearReceived();
        f.dialog->btnSave->click();
        QCOMPARE(f.messages.balloons.size(), 1);
        QVERIFY(f.local(TESK, QStringLiteral("NightFrom")) != QStringLiteral("22"));
        QVERIFY(f.storedOnServer(TESK).isEmpty());
    }

    void ovrigtSave()
    {
        QFETCH(int, soundMode);
        QFETCH(int, soundIndex);
        QFETCH(bool, emptyMinutes);
        QFETCH(bool, pickFont);
        QFETCH(QStringList, expected);

        SysRegFixture::Options o;
        o.fontPick = QStringLiteral("DejaVu Serif");
        SysRegFixture f(o);
        QVERIFY(f.connectToServer());
        // Seeds a local sound name so the rows with no sound picked can show that the save leaves
        // it untouched (checked at the end).
        f.temp.setUser(TESK, QStringLiteral("ActiveWindowsSound"), QStringLiteral("kept"));
        f.dialog->SetTabs(SysRegPage::tsOvrigtShow);
        QVERIFY(f.pageLoaded());

        OvrigtPage& p = *f.dialog->tsOvrigtShow;
        p.cbRepeatSay->setChecked(true);
        p.cbBallooninfo->setChecked(false);
        p.SpinEdit3->setValue(9);
        p.cbChangeBackground->setChecked(false);
        p.cbRefreshconnection->setChecked(true);
        p.SpinEdit4->setValue(4);
        p.SpinEdit5->setValue(60);
        p.cbPreventScreenSaver->setChecked(true);
        // The rows expect Visibility=0 and ShowMode=1 from these two group indexes.
        p.RadioGroup1->setItemIndex(0);
        p.cbPainteffect->setChecked(false);
        p.Edit6->setText(QStringLiteral(" Kallad "));
        p.Edit10->setText(QStringLiteral("Klar!"));
        p.RadioGroup2->button(soundMode)->click();
        p.RadioGroup3->setItemIndex(1);
        p.cbAktivarteKlient->setChecked(true);
        if (soundIndex >= 0)
            Q_EMIT p.wwDBComboBox1->activated(soundIndex), p.wwDBComboBox1->setCurrentIndex(soundIndex);
        if (emptyMinutes)
            p.SpinEdit3->findChild<QLineEdit*>()->clear();
        if (pickFont)
            p.BitBtn14->click();

        f.server.clearReceived();
        f.dialog->btnSave->click();
        QVERIFY(f.dialog->FClickedSpara);
        // Both copies of each setting go out; this machine's in the page's order.
        const int keys = expected.size() >= 18 ? int(expected.size()) : 18;
        QVERIFY(f.server.waitForFrames(2 * keys));
        const QStringList sent = f.storedOnServer(TESK);
        if (expected.size() >= 18) {
            QCOMPARE(sent, expected);
        } else {
            for (const QString& e : expected)
                QVERIFY2(sent.contains(e), qPrintable(e));
        }
        for (const QString& e : expected) {
            const qsizetype eq = e.indexOf(QLatin1Char('='));
            QCOMPARE(f.local(TESK, e.left(eq)), e.mid(eq + 1));
        }
        // Without a pick, the value seeded before the page loaded must survive the save.
        if (soundIndex < 0)
            QCOMPARE(f.local(TESK, QStringLiteral("ActiveWindowsSound")), QStringLiteral("kept"));
        // Nothing more happens on this save: no reconnection until closed.
        QCOMPARE(f.server.connectionCount(), 1);
    }

    void serverSave_data()
    {
        QTest::addColumn<bool>("pickStyle");
        QTest::newRow("no style picked") << false;
        QTest::newRow("style picked") << true;
    }

    void serverSave()
    {
        QFETCH(bool, pickStyle);
        SysRegFixture::Options o;
        // A short pause keeps the test fast but leaves time to see the dialog disabled.
        o.pauseMs = 30;
        SysRegFixture f(o);
        int updateChecks = 0;
        // Counts update checks. Returning false lets the connection go on to the handshake, and
        // the count shows one check per connection: 1 after connecting, 2 after the reconnect.
        f.connection->setUpdateCheck([&] {
            ++updateChecks;
            return false;
        });
        QVERIFY(f.connectToServer());
        QCOMPARE(updateChecks, 1);
        f.dialog->show(); // the version answer reloads a visible dialog only
        f.dialog->SetTabs(SysRegPage::tsServersettings);
        QVERIFY(f.pageLoaded());
        // The version shown comes from the fixture's standard answer to the handshake.
        QCOMPARE(f.state("edServerver"), QStringLiteral("1.10.5"));

        // The new server: another fake on another port.
        tesk::test::FakeServer next;
        QVERIFY(next.listen());
        // The new server answers like the old one, so the handshake after the reconnect can
        // finish.
        next.setResponder(f.answer);
        ServerPage& p = *f.dialog->tsServersettings;
        p.edServername->setText(QStringLiteral("127.0.0.1"));
        p.edServerport->setValue(next.port());
        // The last style entry is picked. activated is emitted by hand because setCurrentIndex
        // does not emit it.
        const int styleIndex = p.ComboBox1->count() - 1;
        if (pickStyle) {
            p.ComboBox1->setCurrentIndex(styleIndex);
            Q_EMIT p.ComboBox1->activated(styleIndex);
        }
        f.server.clearReceived();
        QSignalSpy finished(f.dialog.get(), &TfrmSystreg::serverSaveFinished);

        f.dialog->btnSave->click();
        // Stored at once, so the old server gets its copies while connected;
        // the dialog takes no input until the connection is rebuilt.
        QVERIFY(!f.dialog->isEnabled());
        QVERIFY(f.dialog->isPausing());
        QVERIFY(f.connection->isConnected());
        const QString port = QString::number(next.port());
        // A server save sends only the name and port under ServerSettings. Four frames are
        // awaited: two keys, each sent twice.
        QStringList want{QStringLiteral("ServerName=127.0.0.1"), QStringLiteral("ServerPort=") + port};
        QVERIFY(f.server.waitForFrames(4));
        QCOMPARE(f.storedOnServer(SS), want);
        QCOMPARE(f.local(SS, QStringLiteral("ServerPort")), port);
        // Style is written locally only when a style was picked, otherwise it stays empty.
        QCOMPARE(f.local(QStringLiteral("KlientSettings"), QStringLiteral("Style")),
                 pickStyle ? p.ComboBox1->itemText(styleIndex) : QString());
        // A style change needs a restart, so exactly one balloon appears, aimed at the dialog's
        // own window.
        QCOMPARE(f.messages.balloons.size(), size_t(pickStyle ? 1 : 0));
        if (pickStyle) {
            QCOMPARE(f.messages.balloons[0].text,
                     QStringLiteral("Du måste starta om programmet för att temat skall ändras."));
            QCOMPARE(f.messages.balloons[0].target.window.data(), f.dialog.get());
        }

        // The spy may already have caught the signal before wait is called, hence the count check
        // first.
        QVERIFY(finished.count() > 0 || finished.wait(2000));
        QVERIFY(f.dialog->isEnabled());
        // Closed, and only the server page until the new handshake.
        QCOMPARE(f.dialog->currentPage(), SysRegPage::tsServersettings);
        QVERIFY(!f.dialog->isTabShown(SysRegPage::tsClientSettings));
        QVERIFY(!f.dialog->isTabShown(SysRegPage::tsVoice));
        QVERIFY(!f.dialog->isTabShown(SysRegPage::tsOvrigtShow));
        // Both version fields and the update state are cleared at the pause's end, once each
        // (updateClears is 1), so no stale version shows while the new server is unknown.
        QCOMPARE(f.state("edServerver"), QString());
        QCOMPARE(f.state("edUpdateServerver"), QString());
        QCOMPARE(f.updateClears, 1);
        // The old server's client socket must be gone or no longer connected.
        QVERIFY(waitUntil([&] { return f.server.client() == nullptr || f.server.client()->state() != QAbstractSocket::ConnectedState; }));

        // The new connection runs the update check first, then the handshake
        // brings the tabs back.
        QVERIFY(next.waitForClient());
        QVERIFY(waitUntil([&] { return f.handshakeDone(); }));
        QCOMPARE(updateChecks, 2);
        QVERIFY(f.dialog->isTabShown(SysRegPage::tsOvrigtShow));
        QCOMPARE(f.state("edServerver"), QStringLiteral("1.10.5"));
        // The theme flag survives the reconnection and matches whether a style was picked.
        QCOMPARE(f.dialog->tsServersettings->FThemeChanged, pickStyle);
        f.dialog->hide();
    }

    void serverVersionClearedUntilTheNewAnswer()
    {
        SysRegFixture f;
        QVERIFY(f.connectToServer());
        f.dialog->SetTabs(SysRegPage::tsServersettings);
        QVERIFY(f.pageLoaded());
        QCOMPARE(f.state("edServerver"), QStringLiteral("1.10.5"));

        // The new server connects at once but keeps its version back.
        tesk::test::FakeServer next;
        QVERIFY(next.listen());
        // Returning an empty string holds back the version answer while every other request gets
        // the fixture's usual reply.
        next.setResponder([&](const QString& frame) -> QString {
            if (frame.startsWith(QStringLiteral("\u00A4GETSERVERVERSION:")))
                return {};
            return f.answer(frame);
        });
        ServerPage& p = *f.dialog->tsServersettings;
        p.edServerport->setValue(next.port());
        QSignalSpy finished(f.dialog.get(), &TfrmSystreg::serverSaveFinished);
        f.dialog->btnSave->click();
        QVERIFY(finished.count() > 0 || finished.wait(2000));
        // The new server was asked for its version and the connection is up, but no answer has
        // been sent yet.
        QVERIFY(next.waitForReceived(QStringLiteral("\u00A4GETSERVERVERSION:")));
        QVERIFY(f.connection->isConnected());

        // Ångra reloads the page from the dialog's state, which shows the version still empty
        // while the answer is held back.
        f.dialog->btnCancel->click();
        QCOMPARE(f.state("edServerver"), QString());

        // The late answer finishes the handshake, and the next Ångra shows the new version.
        next.send(ComposeFrame(QStringLiteral("RETSERVERVERSION"), {QStringLiteral("1.10.6")}));
        QVERIFY(waitUntil([&] { return f.handshakeDone(); }));
        f.dialog->btnCancel->click();
        QCOMPARE(f.state("edServerver"), QStringLiteral("1.10.6"));
    }

    // Saving the server page while the retry countdown runs (the server is
    // down): the save stops the countdown, and "Redigera
    // serverinställningarna?" is asked once, however many attempts fail
    // after it; the question stays open until someone answers.
    void serverSaveWhileCountingDownAsksOnce()
    {
        SysRegFixture::Options o;
        o.retryTickMs = 10;
        SysRegFixture f(o);
        QVERIFY(f.connectToServer());
        f.dialog->SetTabs(SysRegPage::tsServersettings);
        // Closing the fake server makes the connection drop and start its retry countdown on
        // timer3.
        f.server.close();
        QVERIFY(waitUntil([&] { return f.connection->timer3().isActive(); }));

        int attempts = 0;
        connect(f.connection.get(), &ServerConnection::statusTextChanged, this, [&](const QString& status) {
            if (status == QStringLiteral("Ej ansluten - försöker ansluta..."))
                ++attempts;
        });
        QSignalSpy finished(f.dialog.get(), &TfrmSystreg::serverSaveFinished);
        f.dialog->btnSave->click();
        // The save stops the countdown at once, before the pause begins.
        QVERIFY(!f.connection->timer3().isActive());
        QVERIFY(finished.count() > 0 || finished.wait(2000));
        // At least six failed attempts after the pause, yet exactly one question is recorded and
        // it is still open.
        QVERIFY(waitUntil([&] { return attempts >= 6; }));
        QCOMPARE(f.messages.questions.size(), 1);
        QCOMPARE(f.messages.openQuestions(), 1);
        // Retrying resumes after the pause even while the question is open.
        QVERIFY(f.connection->timer3().isActive()); // and tried again all along
    }

    void closingInThePauseWaits()
    {
        SysRegFixture::Options o;
        o.pauseMs = 50;
        SysRegFixture f(o);
        QVERIFY(f.connectToServer());
        f.dialog->show();
        f.dialog->SetTabs(SysRegPage::tsServersettings);
        QVERIFY(f.pageLoaded());
        QSignalSpy finished(f.dialog.get(), &TfrmSystreg::serverSaveFinished);
        f.dialog->btnSave->click();
        // Closing during the pause is refused, so the dialog stays visible until
        // serverSaveFinished.
        f.dialog->close();
        QVERIFY(f.dialog->isVisible());
        QVERIFY(finished.wait(2000));
        // After the pause a second close succeeds.
        f.dialog->close();
        QVERIFY(!f.dialog->isVisible());
    }

    void frameSignRefused_data()
    {
        QTest::addColumn<SysRegPage>("page");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("callPrefix");
        QTest::addColumn<QString>("confirmPrefix");
        // The first two rows put "¤" in both the server name and the call prefix and differ only
        // in the page shown at save time.
        QTest::newRow("server name") << SysRegPage::tsServersettings << QStringLiteral("host\u00A4x")
                                     << QStringLiteral("Kallad \u00A4") << QString();
        QTest::newRow("call prefix") << SysRegPage::tsOvrigtShow << QStringLiteral("host\u00A4x")
                                     << QStringLiteral("Kallad \u00A4") << QString();
        // "host:4000" and the IPv6 literal are refused for their colons, even though a colon is
        // normal in such addresses.
        QTest::newRow("server name with a port") << SysRegPage::tsServersettings << QStringLiteral("host:4000")
                                                 << QStringLiteral("Kallad: ") << QString();
        QTest::newRow("IPv6 literal") << SysRegPage::tsServersettings << QStringLiteral("fe80::1") << QString()
                                      << QString();
        QTest::newRow("call prefix with a colon") << SysRegPage::tsOvrigtShow << QStringLiteral("127.0.0.1")
                                                  << QStringLiteral("Kallad: ") << QString();
        QTest::newRow("confirm prefix with a colon") << SysRegPage::tsOvrigtShow << QStringLiteral("127.0.0.1")
                                                     << QString() << QStringLiteral("Klar:");
    }

    // ":" and "¤" would end the settings frame's value early and corrupt the
    // server's copy: the save refuses them, stores nothing and says why.
    void frameSignRefused()
    {
        // All three fields are set on every row whichever page is shown. The expectations below
        // must hold no matter which page's values are refused.
        QFETCH(SysRegPage, page);
        QFETCH(QString, serverName);
        QFETCH(QString, callPrefix);
        QFETCH(QString, confirmPrefix);
        SysRegFixture f;
        QVERIFY(f.connectToServer());
        f.dialog->SetTabs(page);
        QVERIFY(f.pageLoaded());
        f.dialog->tsServersettings->edServername->setText(serverName);
        f.dialog->tsOvrigtShow->Edit6->setText(callPrefix);
        f.dialog->tsOvrigtShow->Edit10->setText(confirmPrefix);
        f.server.clearReceived();
        f.dialog->btnSave->click();
        // A refused save starts no pause and leaves the dialog usable.
        QVERIFY(!f.dialog->isPausing());
        QVERIFY(f.dialog->isEnabled());
        QCOMPARE(f.messages.balloons.size(), size_t(1));
        QCOMPARE(f.messages.balloons[0].text, WireSeparatorRefused);
        // Gives any stray frame time to arrive before counting frames.
        QTest::qWait(20);
        QCOMPARE(SetIniFrames(f), 0);
        // Neither the fixture's stored server name nor the Övrigt settings were written locally;
        // RepeatSayInfo stays empty.
        QCOMPARE(f.local(SS, QStringLiteral("ServerName")), QStringLiteral("127.0.0.1"));
        QCOMPARE(f.local(TESK, QStringLiteral("RepeatSayInfo")), QString());
        QVERIFY(f.connection->isConnected());
    }

    void cancelRestores_data()
    {
        QTest::addColumn<SysRegPage>("page");
        QTest::newRow("server page") << SysRegPage::tsServersettings;
        QTest::newRow("Övrigt") << SysRegPage::tsOvrigtShow;
    }

    void cancelRestores()
    {
        QFETCH(SysRegPage, page);
        SysRegFixture f;
        QVERIFY(f.connectToServer());
        // The seeded call prefix contains a colon, which a save would refuse. Ångra must still
        // restore it as stored.
        f.temp.setUser(TESK, QStringLiteral("CallPrefix"), QStringLiteral("Kallad: "));
        f.dialog->SetTabs(page);
        QVERIFY(f.pageLoaded());
        // Both pages are edited, but only the shown page's field is checked after Ångra.
        f.dialog->tsServersettings->edServername->setText(QStringLiteral("edited"));
        f.dialog->tsOvrigtShow->Edit6->setText(QStringLiteral("edited"));
        f.dialog->tsOvrigtShow->SpinEdit3->setValue(42);
        f.server.clearReceived();

        f.dialog->btnCancel->click();
        if (page == SysRegPage::tsServersettings)
            QCOMPARE(f.state("edServername"), QStringLiteral("127.0.0.1"));
        else
            QCOMPARE(f.state("Edit6"), QStringLiteral("Kallad: "));
        QTest::qWait(20);
        // Ångra sends no settings and causes no reconnection.
        QCOMPARE(SetIniFrames(f), 0);
        QCOMPARE(f.local(SS, QStringLiteral("ServerName")), QStringLiteral("127.0.0.1"));
        QCOMPARE(f.server.connectionCount(), 1);
    }

    void escapeIsAngra()
    {
        SysRegFixture f;
        // No connection is made. The page loads the server name from the local copy, and Escape
        // must restore it.
        f.temp.setUser(SS, QStringLiteral("ServerName"), QStringLiteral("stored"));
        f.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
        f.dialog->SetTabs(SysRegPage::tsServersettings);
        QVERIFY(f.pageLoaded());
        f.dialog->tsServersettings->edServername->setText(QStringLiteral("edited"));
        // Escape works like Ångra: the dialog stays open and the edit is reverted.
        QTest::keyClick(f.dialog.get(), Qt::Key_Escape);
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.state("edServername"), QStringLiteral("stored"));
        f.dialog->hide();
    }

    void closingAfterSpara_data()
    {
        QTest::addColumn<SysRegPage>("page");
        QTest::addColumn<bool>("save");
        // A single count, checked after the second close: 1 when nothing was saved, 3 when Spara
        // was clicked, since each close then reconnects once.
        QTest::addColumn<int>("connections"); // after the first close, after the second
        QTest::newRow("nothing saved") << SysRegPage::tsVoice << false << 1;
        QTest::newRow("voice page saved") << SysRegPage::tsVoice << true << 3;
        QTest::newRow("Övrigt saved") << SysRegPage::tsOvrigtShow << true << 3;
    }

    void closingAfterSpara()
    {
        QFETCH(SysRegPage, page);
        QFETCH(bool, save);
        QFETCH(int, connections);
        SysRegFixture f;
        QVERIFY(f.connectToServer());

        f.dialog->show();
        f.dialog->SetTabs(page);
        QVERIFY(f.pageLoaded());
        if (save)
            f.dialog->btnSave->click();
        // Closing after Spara reconnects. The test waits for the second connection and its
        // handshake before reopening.
        f.dialog->btnReturn->click();
        QVERIFY(!f.dialog->isVisible());
        if (save) {
            QVERIFY(waitUntil([&] { return f.server.connectionCount() == 2 && f.handshakeDone(); }));
        }

        // Opened again, nothing done, closed: the first "Spara" still counts.
        f.dialog->show();
        f.dialog->SetTabs(SysRegPage::tsServersettings);
        QVERIFY(f.pageLoaded());
        f.dialog->close();
        QVERIFY(!f.dialog->isVisible());
        if (save)
            QVERIFY(waitUntil([&] { return f.server.connectionCount() == 3 && f.handshakeDone(); }));
        else
            QTest::qWait(50);
        QCOMPARE(f.server.connectionCount(), connections);
    }
};

// Creates the application and runs every private slot. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSysRegSave)
#include "test_sysreg_save.moc"
