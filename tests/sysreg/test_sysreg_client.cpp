/*
 * Tests the client-settings page of the system-register dialog on its own, with no socket
 * involved. A ClientFixture builds the dialog over a RecordingLink, which reports a chosen server
 * version and keeps each frame the page sends. Each test drives the page through SetTabs, the
 * dialog's ApplyAllResources/ApplyStationResources entry points and button clicks, then compares
 * the sent frames, both list boxes, the stored user settings and the recorded balloons. The areas
 * covered are which list requests a load sends for each server version, how answers fill the
 * lists, the move and reorder buttons, saving, registration and refusal while disconnected. Two
 * tests put a MessageDispatcher in front so that answers arrive as one server message.
 */
#include "common/ClientIdentity.h"
#include "display/connection/AnnouncerPort.h"
#include "display/connection/CallListModel.h"
#include "display/connection/MessageDispatcher.h"
#include "protocol/Framing.h"
#include "sysreg/ClientPage.h"
#include "sysreg/TfrmSystreg.h"

#include "RecordingMessages.h"
#include "TempSettings.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tesk;
using tesk::test::RecordingMessages;
using tesk::test::TempSettings;

namespace {

// Section of the user settings layer where the page stores ClientName and ClientNameUseDefault.
const QString TESK = QStringLiteral("TESK");
// The client name that the page shows in Edit1 and carries in its frames when the automatic name
// is in use, as the load and registration rows expect.
const QString Name = QStringLiteral("TESTMACHINE_Show");

// A connection that is up, answers to a given server version and keeps
// every frame it is asked to send.
class RecordingLink : public SysRegConnection {
public:
    // Returned by ServerVersion(); the fixture's constructor sets it, and an empty string stands
    // for a server that has not yet told its version.
    QString version;
    // Each entry is one complete frame as ComposeFrame built it, so tests compare whole frame
    // texts, closing tag included.
    QStringList frames;
    // Tests set this to false to make the page see the connection as down; nothing else about the
    // link changes.
    bool connected = true;
    // Returned by connectionSerial(); owedListsFollowTheConnection bumps it to stand for a new
    // connection, with no other state changed.
    quint64 serial = 1;
    bool isConnected() const override { return connected; }
    quint64 connectionSerial() const override { return serial; }
    QString ServerVersion() const override { return version; }
    void clearServerVersion() override { version.clear(); }
    void setHasConnected(bool) override {}
    void setUpdateCheckPending(bool) override {}
    void CloseConnection() override {}
    void ServerSettingsSaving() override {}
    void ServerSettingsChanged() override {}
    void ServerReconnectProc(bool) override {}
    // Only records the frame: nothing answers it, so each answer a test wants must be fed in
    // through the dialog or a dispatcher.
    void SendFrame(const QString& command, const QStringList& fields) override
    {
        frames << ComposeFrame(command, fields);
    }
};

// Owns the dialog and everything it was given. The dialog reaches the link only through the
// pointer kept here, because the link itself moves into the services.
struct ClientFixture {
    // The default version 1.10.5 is at or above 1.10.4, so a plain fixture's load asks for both
    // the all-resources and the station lists (see load_data).
    explicit ClientFixture(const QString& version = QStringLiteral("1.10.5"))
        : identity(temp.settings(), {})
    {
        // A Show client whose Lopnr is -1, the state before the server has registered it;
        // registration's first row relies on that -1 reaching the frame.
        identity.ClientType = TTESKClientType::ctShow;
        identity.OwnClientData.Lopnr = -1;
        // The raw pointer is taken before the unique_ptr moves into the services, after which the
        // dialog owns the link and keeps it alive as long as `dialog`.
        auto l = std::make_unique<RecordingLink>();
        l->version = version;
        link = l.get();
        SystemRegisterServices s;
        s.settings = &temp.settings();
        s.identity = &identity;
        s.messages = &messages;
        s.connection = std::move(l);
        s.soundLabels = [] { return QStringList(); };
        s.playSound = [](const QString&) {};
        // The picker ignores its arguments and returns whatever the test put in colourPick, so
        // BitBtn5 sets the swatch to a value chosen ahead of time.
        s.pickColour = [this](QWidget*, std::uint32_t) { return colourPick; };
        // The station's current call list as the page sees it; answers_data shows it deciding the
        // chosen list when no station answer comes.
        s.callListLopnrs = [this] { return callList; };
        dialog = std::make_unique<TfrmSystreg>(std::move(s));
        page = dialog->tsClientSettings;
    }

    QStringList texts(QListWidget* list) const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Replaces the list's items with (text, number) pairs and puts each number under Qt::UserRole,
    // so tests can set up the lists without a server answer.
    void fill(QListWidget* list, const QList<QPair<QString, int>>& entries)
    {
        list->clear();
        for (const auto& e : entries) {
            auto* item = new QListWidgetItem(e.first);
            item->setData(Qt::UserRole, e.second);
            list->addItem(item);
        }
    }

    // Members are built in declaration order, so `temp` must come before `identity`, whose
    // initializer reads temp.settings(). `dialog` is declared last so it is destroyed first, while
    // the settings, identity and messages it points at still exist.
    TempSettings temp;
    RecordingMessages messages;
    ClientIdentity identity;
    RecordingLink* link = nullptr;
    QList<int> callList;
    std::optional<std::uint32_t> colourPick;
    std::unique_ptr<TfrmSystreg> dialog;
    ClientPage* page = nullptr;
};

// "name:number:...:active" records as the cut frame of RETALLCALLABLES.
QString AllFrame(const QStringList& records)
{
    // Builds the body of a RETALLCALLABLES answer without its closing tag. For example,
    // "Läkare|12|T" becomes "Läkare:12:x:x:x:x:T:"; each record adds seven fields, with four
    // filler fields between the number and the active flag.
    QString cut = QStringLiteral("\u00A4RETALLCALLABLES:");
    for (const QString& r : records) {
        const QStringList p = r.split(QLatin1Char('|'));
        cut += p.value(0) + QLatin1Char(':') + p.value(1) + QStringLiteral(":x:x:x:x:") + p.value(2) + QLatin1Char(':');
    }
    return cut;
}

// Two fields per number with a constant 0, so {"3","12"} gives "¤RETSTATIONCALLABLES:3:0:12:0:";
// an empty list gives the bare header, an answer naming no resource.
QString StationFrame(const QStringList& numbers)
{
    QString cut = QStringLiteral("\u00A4RETSTATIONCALLABLES:");
    for (const QString& n : numbers)
        cut += n + QStringLiteral(":0:");
    return cut;
}

// The third resource is inactive ("F"); the answers rows expect it to be shown as "Kurator -
// (inaktiv)".
const QStringList ThreeResources{QStringLiteral("Läkare|12|T"), QStringLiteral("Sköterska|7|T"),
                                 QStringLiteral("Kurator|3|F")};

// The server's answers to the load's list requests: "Spara" waits for them.
void AnswerLists(ClientFixture& f)
{
    // The station answer is fed only when the load actually sent GETSTATIONCALLABLES, which
    // depends on the fixture's version. A failing QVERIFY here returns from this helper only, so
    // the calling test carries on.
    f.dialog->ApplyAllResources(AllFrame(ThreeResources));
    if (f.link->frames.join(QString()).contains(QStringLiteral("GETSTATIONCALLABLES")))
        f.dialog->ApplyStationResources(StationFrame({}));
    QVERIFY(f.dialog->btnSave->isEnabled());
}

} // namespace

class TestSysRegClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Station lists are asked for from 1.10.4 up, and versions are compared by number: as plain
    // text "1.10.10" would sort before "1.10.4", yet both rows expect the request. An empty
    // version is treated like an old server.
    void load_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("stationRequest");
        QTest::newRow("1.9.2") << "1.9.2" << false;
        QTest::newRow("1.10.4") << "1.10.4" << true;
        QTest::newRow("1.10.10") << "1.10.10" << true;
        QTest::newRow("2.0.0") << "2.0.0" << true;
        QTest::newRow("no version yet") << "" << false;
    }

    // Besides the frames, the load shows the automatic name read-only in Edit1 with RadioButton1
    // checked and the manual Edit2 disabled. The place and colour come from the identity, the
    // target list is bound for answers, and the hint panel shows while Lopnr is -1.
    void load()
    {
        QFETCH(QString, version);
        QFETCH(bool, stationRequest);
        ClientFixture f(version);
        f.identity.OwnClientData.FriendlyName = QStringLiteral("Rum 3");
        f.identity.OwnClientData.Color = 0x0000FF00;
        f.dialog->SetTabs(SysRegPage::tsClientSettings);
        QCOMPARE(f.dialog->currentPage(), SysRegPage::tsClientSettings);
        QStringList want{QStringLiteral("\u00A4GETALLCALLABLES:") + Name + QStringLiteral(":GETALLCALLABLES\u00A4")};
        if (stationRequest)
            want << QStringLiteral("\u00A4GETSTATIONCALLABLES:") + Name + QStringLiteral(":GETSTATIONCALLABLES\u00A4");
        QCOMPARE(f.link->frames, want);
        QCOMPARE(f.page->Edit1->text(), Name);
        QVERIFY(!f.page->Edit1->isEnabled());
        QVERIFY(f.page->RadioButton1->isChecked());
        QVERIFY(!f.page->Edit2->isEnabled());
        QCOMPARE(f.page->Edit3->text(), QStringLiteral("Rum 3"));
        QCOMPARE(f.page->swatchColour(), 0x0000FF00u);
        QVERIFY(f.page->isTargetListBound());
        QVERIFY(f.page->isHintPanelShown());
    }

    // Columns: all = ListBox1 texts, chosen = ListBox2 texts, stillBound = whether the target list
    // still takes answers. For 1.9.2, the call list {7, 99, 3} gives Sköterska then Kurator in
    // call-list order, 99 is dropped as unknown and Läkare stays in ListBox1. For 1.10.10 the
    // station's 3, 12 pick Kurator and Läkare, 55 is dropped and the call list is not used. Row
    // three skips "x" and takes the second 7 only once.
    void answers_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QList<int>>("callList");
        QTest::addColumn<QStringList>("station"); // none: no station answer
        QTest::addColumn<QStringList>("all");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("stillBound");

        QTest::newRow("1.9.2: chosen from the call list")
            << "1.9.2" << QList<int>{7, 99, 3} << QStringList{} << QStringList{"Läkare"}
            << QStringList{"Sköterska", "Kurator - (inaktiv)"} << false;
        QTest::newRow("1.10.10: the station's choice")
            << "1.10.10" << QList<int>{7} << QStringList{"3", "12", "55"} << QStringList{"Sköterska"}
            << QStringList{"Kurator - (inaktiv)", "Läkare"} << true;
        QTest::newRow("2.0.0: not a number, twice the same")
            << "2.0.0" << QList<int>{} << QStringList{"x", "7", "7"} << QStringList{"Läkare", "Kurator - (inaktiv)"}
            << QStringList{"Sköterska"} << true;
        QTest::newRow("no version: like an old server")
            << "" << QList<int>{12} << QStringList{} << QStringList{"Sköterska", "Kurator - (inaktiv)"}
            << QStringList{"Läkare"} << false;
    }

    // With no station rows the station answer is never applied, as for a server that was not asked
    // for one.
    void answers()
    {
        QFETCH(QString, version);
        QFETCH(QList<int>, callList);
        QFETCH(QStringList, station);
        ClientFixture f(version);
        f.callList = callList;
        f.dialog->SetTabs(SysRegPage::tsClientSettings);
        f.dialog->ApplyAllResources(AllFrame(ThreeResources));
        if (!station.isEmpty())
            f.dialog->ApplyStationResources(StationFrame(station));
        QTEST(f.texts(f.page->ListBox1), "all");
        QTEST(f.texts(f.page->ListBox2), "chosen");
        QTEST(f.page->isTargetListBound(), "stillBound");
    }

    // Each step appends one digit, so "0001" means "Spara" turned on only after the fourth step.
    void owedListsFollowTheConnection_data()
    {
        // Steps: "load" (the page's load), "new" (a new connection comes up),
        // "answer" (both lists answered once). `saveEnabled`: "Spara" after
        // each step, "1"/"0".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("saveEnabled");
        QTest::newRow("one connection, one load") << QStringList{"load", "answer"} << "01";
        QTest::newRow("one connection, two loads: both answered")
            << QStringList{"load", "load", "answer", "answer"} << "0001";
        QTest::newRow("reloaded on a new connection: its answers alone")
            << QStringList{"load", "new", "load", "answer"} << "0001";
        // Here the first answer comes after the serial changed but before the reload, so it counts
        // for neither load, and only the answer after the reload enables saving.
        QTest::newRow("an answer on a new connection pays nothing owed on the old one")
            << QStringList{"load", "new", "answer", "load", "answer"} << "00001";
    }

    void owedListsFollowTheConnection()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, saveEnabled);
        ClientFixture f;
        QString got;
        for (const QString& step : steps) {
            if (step == QLatin1String("load"))
                f.dialog->SetTabs(SysRegPage::tsClientSettings);
            else if (step == QLatin1String("new"))
                ++f.link->serial;
            else {
                f.dialog->ApplyAllResources(AllFrame(ThreeResources));
                f.dialog->ApplyStationResources(StationFrame({}));
            }
            got += f.dialog->btnSave->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(got, saveEnabled);
        // Owed lists that are settled or dropped this way produce no balloon.
        QVERIFY(f.messages.balloons.empty());
    }

    // An answer before any load is dropped. After the dialog is shown and closed the target list
    // is no longer bound, and a later answer is dropped again.
    void unboundListIgnoresAnswers()
    {
        ClientFixture f;
        f.dialog->ApplyAllResources(AllFrame(ThreeResources)); // before any load
        QCOMPARE(f.page->ListBox1->count(), 0);
        f.dialog->SetTabs(SysRegPage::tsClientSettings);
        f.dialog->show();
        f.dialog->close();
        QVERIFY(!f.page->isTargetListBound());
        f.dialog->ApplyAllResources(AllFrame(ThreeResources));
        QCOMPARE(f.page->ListBox1->count(), 0);
    }

    // Both answers in one message, the station's first: the dispatcher
    // applies all resources first, so the station's choice stands.
    void stationChoiceIsNeverUndone()
    {
        ClientFixture f(QStringLiteral("1.10.10"));
        CallListModel model;
        NoAnnouncer announcer;
        MessageDispatcher dispatcher(model, f.temp.settings(), f.identity, f.messages, *f.dialog, announcer);
        f.dialog->SetTabs(SysRegPage::tsClientSettings);
        // Each cut frame gets its closing tag here, so the two concatenated frames form one
        // well-formed server message.
        const QString station = StationFrame({QStringLiteral("7")}) + QStringLiteral("RETSTATIONCALLABLES\u00A4");
        const QString all = AllFrame(ThreeResources) + QStringLiteral("RETALLCALLABLES\u00A4");
        dispatcher.HandleServerMessage(station + all);
        QCOMPARE(f.texts(f.page->ListBox2), QStringList{QStringLiteral("Sköterska")});
        // Three resources minus the one the station chose leaves two in ListBox1.
        QCOMPARE(f.page->ListBox1->count(), 2);
    }

    // "Alla igen" carries number 1, which "Alla" in ListBox1 already has, so moving it back adds
    // nothing. Läkare is appended, and both leave ListBox2.
    void moveBackNumberOne()
    {
        ClientFixture f;
        f.fill(f.page->ListBox1, {{QStringLiteral("Alla"), 1}});
        f.fill(f.page->ListBox2, {{QStringLiteral("Alla igen"), 1}, {QStringLiteral("Läkare"), 12}});
        f.page->ListBox2->item(0)->setSelected(true);
        f.page->ListBox2->item(1)->setSelected(true);
        f.page->BitBtn2->click();
        QCOMPARE(f.texts(f.page->ListBox1), (QStringList{QStringLiteral("Alla"), QStringLiteral("Läkare")}));
        QCOMPARE(f.page->ListBox2->count(), 0);
    }

    // A double click on C moves every selected row (A and C), not just the clicked one, in list
    // order.
    void doubleClickMovesTheSelection()
    {
        ClientFixture f;
        f.fill(f.page->ListBox1, {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("C"), 3}});
        f.page->ListBox1->item(2)->setSelected(true);
        f.page->ListBox1->item(0)->setSelected(true);
        Q_EMIT f.page->ListBox1->itemDoubleClicked(f.page->ListBox1->item(2));
        QCOMPARE(f.texts(f.page->ListBox2), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        QCOMPARE(f.texts(f.page->ListBox1), QStringList{QStringLiteral("B")});

        // Focused but nothing selected: a copy goes over, the entry stays.
        f.page->ListBox1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        f.page->ListBox1->clearSelection();
        f.page->BitBtn1->click();
        QCOMPARE(f.texts(f.page->ListBox2), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
        QCOMPARE(f.texts(f.page->ListBox1), QStringList{QStringLiteral("B")});
    }

    // BitBtn3 moves the current row up and BitBtn4 moves it down. At the top or bottom, or with no
    // current row, the order stays "ABC".
    void upAndDown_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("order");
        QTest::newRow("up from the top") << 0 << true << "ABC";
        QTest::newRow("up from the middle") << 1 << true << "BAC";
        QTest::newRow("down from the bottom") << 2 << false << "ABC";
        QTest::newRow("down from the top") << 0 << false << "BAC";
        QTest::newRow("nothing focused") << -1 << false << "ABC";
    }

    void upAndDown()
    {
        QFETCH(int, row);
        QFETCH(bool, up);
        ClientFixture f;
        f.fill(f.page->ListBox2, {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("C"), 3}});
        f.page->ListBox2->setCurrentRow(row);
        (up ? f.page->BitBtn3 : f.page->BitBtn4)->click();
        QTEST(f.texts(f.page->ListBox2).join(QString()), "order");
    }

    // Each chosen number is followed by its 0-based row in ListBox2, so {12, 7} gives "12:0:7:1".
    // An empty choice still sends the frame, with no pairs.
    void saveSendsTheChoice_data()
    {
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<QString>("frame");
        QTest::newRow("two") << QList<int>{12, 7}
                             << "\u00A4POSTCALLABLESLIST:TESTMACHINE_Show:1:12:0:7:1:POSTCALLABLESLIST\u00A4";
        QTest::newRow("none") << QList<int>{} << "\u00A4POSTCALLABLESLIST:TESTMACHINE_Show:1:POSTCALLABLESLIST\u00A4";
    }

    // Frames are cleared after the load's requests so that the save's frame is the only one
    // counted.
    void saveSendsTheChoice()
    {
        QFETCH(QList<int>, chosen);
        ClientFixture f;
        f.dialog->SetTabs(SysRegPage::tsClientSettings);
        AnswerLists(f);
        QList<QPair<QString, int>> entries;
        for (int n : chosen)
            entries << qMakePair(QString::number(n), n);
        f.fill(f.page->ListBox2, entries);
        f.link->frames.clear();
        f.dialog->btnSave->click();
        QCOMPARE(f.link->frames.size(), 1);
        QTEST(f.link->frames[0], "frame");
        // Saving also writes the automatic name and ClientNameUseDefault "1" to the user settings.
        QCOMPARE(f.temp.user(TESK, QStringLiteral("ClientNameUseDefault")), QStringLiteral("1"));
        QCOMPARE(f.temp.user(TESK, QStringLiteral("ClientName")), Name);
    }

    // The place is sent as typed, with the trailing blank of "Rum 3 " kept, followed by the picked
    // colour 255, an empty field and the Lopnr. A manual name replaces TESTMACHINE_Show as the
    // first field. A place of blanks only, or one holding ':' or the frame sign, sends nothing and
    // gives one balloon.
    void registration_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("lopnr");
        QTest::addColumn<QString>("manualName"); // empty: the automatic name
        QTest::addColumn<QString>("frame");      // empty: nothing sent
        QTest::addColumn<QString>("balloon");

        QTest::newRow("before the server knows us")
            << "Rum 3 " << -1 << ""
            << "\u00A4REGISTERUPATEMACHINE:TESTMACHINE_Show:1:Rum 3 :255::-1:REGISTERUPATEMACHINE\u00A4" << "";
        QTest::newRow("known, manual name")
            << "Väntrum" << 17 << "Skärm 2"
            << "\u00A4REGISTERUPATEMACHINE:Skärm 2:1:Väntrum:255::17:REGISTERUPATEMACHINE\u00A4" << "";
        QTest::newRow("place of blanks") << "   " << 17 << "" << "" << "Plats måste fyllas i!";
        QTest::newRow("colon in the place") << "Rum:3" << 17 << "" << "" << ClientPage::BadCharacters;
        QTest::newRow("frame sign in the place") << "Rum \u00A4" << 17 << "" << "" << ClientPage::BadCharacters;
    }

    // BitBtn5 takes the colour from the fixture's picker and BitBtn6 registers. Identity takes the
    // new place and colour only when the frame is sent; on refusal FriendlyName keeps "before".
    void registration()
    {
        QFETCH(QString, place);
        QFETCH(int, lopnr);
        QFETCH(QString, manualName);
        QFETCH(QString, frame);
        QFETCH(QString, balloon);
        ClientFixture f;
        f.identity.OwnClientData.Lopnr = lopnr;
        f.identity.OwnClientData.FriendlyName = QStringLiteral("before");
        // The manual name is stored before the load, so the load picks it up and the frame carries
        // it.
        if (!manualName.isEmpty()) {
            f.temp.setUser(TESK, QStringLiteral("ClientNameUseDefault"), QStringLiteral("0"));
            f.temp.setUser(TESK, QStringLiteral("ClientName"), manualName);
        }
        f.dialog->SetTabs(SysRegPage::tsClientSettings);
        f.colourPick = 255;
        f.page->BitBtn5->click();
        QCOMPARE(f.page->swatchColour(), 255u);
        f.page->Edit3->setText(place);
        f.link->frames.clear();
        f.page->BitBtn6->click();
        QCOMPARE(f.link->frames, frame.isEmpty() ? QStringList{} : QStringList{frame});
        if (balloon.isEmpty()) {
            QVERIFY(f.messages.balloons.empty());
            QCOMPARE(f.identity.OwnClientData.FriendlyName, place);
            QCOMPARE(f.identity.OwnClientData.Color, 255u);
        } else {
            QCOMPARE(f.messages.balloons.size(), size_t(1));
            QCOMPARE(f.messages.balloons[0].text, balloon);
            QCOMPARE(f.identity.OwnClientData.FriendlyName, QStringLiteral("before"));
        }
    }

    void disconnectedChangesAreRefused_data()
    {
        QTest::addColumn<bool>("registration"); // else "Spara"
        QTest::newRow("Spara") << false;
        QTest::newRow("L\u00E4gg till/uppdatera klientuppgifter") << true;
    }

    // The resource list and the registration are kept by the server alone:
    // with the connection down nothing goes, nothing is taken as done, and
    // the user is told.
    void disconnectedChangesAreRefused()
    {
        QFETCH(bool, registration);
        ClientFixture f;
        f.identity.OwnClientData.Lopnr = 17;
        f.identity.OwnClientData.FriendlyName = QStringLiteral("before");
        f.identity.OwnClientData.Color = 32768;
        f.dialog->SetTabs(SysRegPage::tsClientSettings);
        f.colourPick = 255;
        f.page->BitBtn5->click();
        f.page->Edit3->setText(QStringLiteral("Rum 3"));
        AnswerLists(f);
        // The link drops only after AnswerLists has enabled "Spara", so the lost connection is the
        // only reason left to refuse.
        f.link->connected = false;
        f.link->frames.clear();
        // Taken after the load, so the comparisons at the end show that the refused action wrote
        // nothing.
        const QString useDefaultBefore = f.temp.user(TESK, QStringLiteral("ClientNameUseDefault"));
        const QString nameBefore = f.temp.user(TESK, QStringLiteral("ClientName"));
        if (registration)
            f.page->BitBtn6->click();
        else
            f.dialog->btnSave->click();
        QCOMPARE(f.link->frames, QStringList());
        QCOMPARE(f.messages.balloons.size(), size_t(1));
        QCOMPARE(f.messages.balloons[0].text,
                 QStringLiteral("Ingen kontakt med servern \u2013 \u00E4ndringen kunde inte skickas."));
        QCOMPARE(f.identity.OwnClientData.Lopnr, 17);
        QCOMPARE(f.identity.OwnClientData.FriendlyName, QStringLiteral("before"));
        QCOMPARE(f.identity.OwnClientData.Color, 32768u);
        QCOMPARE(f.temp.user(TESK, QStringLiteral("ClientNameUseDefault")), useDefaultBefore);
        QCOMPARE(f.temp.user(TESK, QStringLiteral("ClientName")), nameBefore);
    }

    // Once the automatic name has been saved, choosing RadioButton2 stores "0" at once. The reload
    // by btnCancel then shows the saved name in Edit2 and keeps the manual choice.
    void savedAutomaticNameBecomesTheManualOne()
    {
        ClientFixture f;
        f.dialog->SetTabs(SysRegPage::tsClientSettings);
        AnswerLists(f);
        f.dialog->btnSave->click();
        f.page->RadioButton2->click();
        QCOMPARE(f.temp.user(TESK, QStringLiteral("ClientNameUseDefault")), QStringLiteral("0"));
        QVERIFY(f.page->Edit2->isEnabled());
        f.dialog->btnCancel->click();
        QCOMPARE(f.page->Edit2->text(), Name);
        QVERIFY(f.page->RadioButton2->isChecked());
    }

    // Each keystroke stores Edit2's text in ClientName at once; no "Spara" is needed.
    void aTypedNameReachesTheNextFrame()
    {
        ClientFixture f;
        f.dialog->SetTabs(SysRegPage::tsClientSettings);
        AnswerLists(f);
        f.page->RadioButton2->click();
        f.page->Edit2->clear();
        QTest::keyClicks(f.page->Edit2, QStringLiteral("Rum 2"));
        QCOMPARE(f.temp.user(TESK, QStringLiteral("ClientName")), QStringLiteral("Rum 2"));
        // A colon would break every frame: it is not stored, and saving
        // refuses it and sends nothing.
        QTest::keyClicks(f.page->Edit2, QStringLiteral(":2"));
        QCOMPARE(f.temp.user(TESK, QStringLiteral("ClientName")), QStringLiteral("Rum 2"));
        // Cleared before the refused save, so after btnCancel the first frame is the reload's
        // request rather than anything left from earlier.
        f.link->frames.clear();
        f.dialog->btnSave->click();
        QVERIFY(f.link->frames.isEmpty());
        QCOMPARE(f.messages.balloons.back().text, ClientPage::BadCharacters);

        f.page->Edit2->setText(QStringLiteral("Rum 2"));
        f.dialog->btnCancel->click(); // the load asks again, under the new name
        QCOMPARE(f.link->frames.value(0),
                 QStringLiteral("\u00A4GETALLCALLABLES:Rum 2:GETALLCALLABLES\u00A4"));
    }

    // Through the dispatcher, a TESKCLIENTDATA message with name, place, colour and Lopnr
    // registers the client and hides the hint panel; setHintPanelVisible(true) shows it again.
    void hintPanelFollowsTheDispatcher()
    {
        ClientFixture f;
        CallListModel model;
        NoAnnouncer announcer;
        MessageDispatcher dispatcher(model, f.temp.settings(), f.identity, f.messages, *f.dialog, announcer);
        QVERIFY(f.page->isHintPanelShown());
        dispatcher.HandleServerMessage(ComposeFrame(QStringLiteral("TESKCLIENTDATA"),
                                                    {Name, QStringLiteral("Rum 3"), QStringLiteral("255"),
                                                     QStringLiteral("17")}));
        QVERIFY(!f.page->isHintPanelShown());
        QCOMPARE(f.identity.OwnClientData.Lopnr, 17);
        f.dialog->setHintPanelVisible(true);
        QVERIFY(f.page->isHintPanelShown());
    }
};

QTEST_MAIN(TestSysRegClient)
#include "test_sysreg_client.moc"
