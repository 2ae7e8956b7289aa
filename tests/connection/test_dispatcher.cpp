#include "common/ClientIdentity.h"
#include "common/SettingsStore.h"
#include "display/connection/CallListModel.h"
#include "display/connection/MessageDispatcher.h"
#include "display/connection/ServerConnection.h"
#include "protocol/Framing.h"

#include "RecordingPorts.h"
#include "TempSettings.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace tesk;
using namespace tesk::test;

Q_DECLARE_METATYPE(tesk::SysRegPage)

namespace {

const QString kCur = QStringLiteral("\u00A4");

QString Record(const QString& name, int lopnr, int ix, const QStringList& callers)
{
    // Caller numbers are lopnr * 100 + their index.
    QStringList fields;
    int index = 0;
    for (const QString& c : callers)
        fields << c << QString::number(lopnr * 100 + index++) << QStringLiteral("2024-01-02 08:00:00")
               << QStringLiteral("0") << QStringLiteral("0") << QString() << QString();
    return QStringLiteral("%1:%2:255:%3:").arg(name).arg(lopnr).arg(ix) + kCur + '%' + fields.join('~') + '%' + kCur + ':';
}

// A whole CURRENTLIST frame; its last record's ":" doubles as the closing tag's.
QString CurrentList(const QString& records)
{
    QString payload = records;
    if (payload.endsWith(':'))
        payload.chop(1);
    return kCur + QStringLiteral("CURRENTLIST:") + payload + QStringLiteral(":CURRENTLIST") + kCur;
}

QString Frame(const QString& command, const QStringList& fields)
{
    return ComposeFrame(command, fields);
}

QString Names(const CallListModel& model)
{
    QStringList names;
    for (const auto& c : model.CallList)
        names << c->CallName;
    return names.join(',');
}

const QString kEmptyBox = QStringLiteral(
    "Info(Det finns inga resurser att visa i listan!\rG\u00E5 till Systemregistret, fyll i \u00F6nskade resurser och "
    "tryck p\u00E5 Spara.)");
const QString kUnknownClientBox = QStringLiteral(
    "Info(Klienten finns inte i databasen!\rG\u00E5 till Systemregistret, fyll i Klientnamn/plats, v\u00E4lj en "
    "f\u00E4rg och tryck p\u00E5 L\u00E4gg till.)");
const QString kCaption = QStringLiteral("Caption(TESK Windows Visningsklient - Kliniken  version: 9.8.7.6)");

struct Fixture : RecordedPorts {
    TempSettings temp;
    ClientIdentity identity{temp.settings(), {}};
    MessageDispatcher dispatcher{model, temp.settings(), identity, messages, systemRegister, announcer};

    Fixture()
    {
        identity.ClientType = TTESKClientType::ctShow;
        dispatcher.setProductVersion(QStringLiteral("9.8.7.6"));
        dispatcher.setVersionCheck([this](const QString& v) {
            log << QStringLiteral("Version(%1)").arg(v);
            return ServerConnection::IsServerVersionAccepted(v);
        });
        QObject::connect(&dispatcher, &MessageDispatcher::captionChanged,
                         [this](const QString& c) { log << QStringLiteral("Caption(%1)").arg(c); });
        QObject::connect(&dispatcher, &MessageDispatcher::minimizeTimerStartRequested,
                         [this] { log << QStringLiteral("Minimize"); });
        QObject::connect(&dispatcher, &MessageDispatcher::boardRepaintRequested,
                         [this] { log << QStringLiteral("Repaint"); });
    }
};

} // namespace

class TestDispatcher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void passOrder();
    void dispatch_data();
    void dispatch();
    void clientData_data();
    void clientData();
    void failureInPassIsReported();
    void megabyteOfShortFrames();
    void dispatchTimeGrowsLinearly();
    void rebuildInsideTheEmptyListDialog();
    void olderListNeverAppliedAfterNewer_data();
    void olderListNeverAppliedAfterNewer();
    void noticeIsNotStackedOnItself_data();
    void noticeIsNotStackedOnItself();
    void holdersSeeTheRebuild();
    void noticeLeavesTheOpenClientPageAlone_data();
    void noticeLeavesTheOpenClientPageAlone();
};

void TestDispatcher::passOrder()
{
    // What the fuzz target's model of the passes reads from the table.
    Fixture f;
    QCOMPARE(f.dispatcher.passOrder(),
             QStringList({"RETSERVERVERSION", "RETINITEXT", "TESKCLIENTDATA", "RETKLINIKNAMN", "RETALLCALLABLES",
                          "RETSTATIONCALLABLES", QString(), "CURRENTLIST"}));
}

void TestDispatcher::dispatch_data()
{
    QTest::addColumn<QStringList>("before");   // messages handled before the log starts
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("expectedLog");
    QTest::addColumn<QString>("names");        // call list afterwards, in order
    QTest::addColumn<QString>("balloon");

    const QString listA = CurrentList(Record("Anna", 1, 1, {"Rum 1"}));
    const QString listB = CurrentList(Record("Bo", 2, 1, {"Rum 2", "Rum 3"}));
    const QString kn = Frame(QStringLiteral("RETKLINIKNAMN"), {QStringLiteral("Kliniken")});
    const QString empty = CurrentList(QString());

    QTest::newRow("clinic name first when the list comes first")
        << QStringList() << QStringList{listA + kn}
        << QStringList{kCaption, "Minimize", "Repaint", "SyncSayList(1)", "Announce(1,0)"} << "Anna"
        << QStringLiteral("Rum 1 kallar p\u00E5 Anna, \r");
    QTest::newRow("clinic name first when it comes first")
        << QStringList() << QStringList{kn + listA}
        << QStringList{kCaption, "Minimize", "Repaint", "SyncSayList(1)", "Announce(1,0)"} << "Anna"
        << QStringLiteral("Rum 1 kallar p\u00E5 Anna, \r");
    QTest::newRow("two lists in one message, in order of arrival")
        << QStringList() << QStringList{listA + listB}
        << QStringList{"Minimize", "Repaint", "SyncSayList(1)", "Announce(1,0)", "Repaint", "SyncSayList(1)",
                       "Announce(2,1)"}
        << "Bo" << QStringLiteral("Rum 2 kallar p\u00E5 Bo, \rRum 3 kallar p\u00E5 Bo, \r");
    QTest::newRow("ERROR: 001 with a list keeps the old list")
        << QStringList{listA} << QStringList{listB + QStringLiteral("ERROR: 001")}
        << QStringList{kUnknownClientBox, "HintPanel(1)", "SetTabs(tsClientSettings)", "ShowModal"} << "Anna"
        << QStringLiteral("Rum 1 kallar p\u00E5 Anna, \r");
    QTest::newRow("other server error")
        << QStringList() << QStringList{QStringLiteral("ERROR: Ok\u00E4nt kommando")}
        << QStringList{QStringLiteral("Info(Servern svarade med f\u00F6ljande fel: Ok\u00E4nt kommando)")} << ""
        << "";
    QTest::newRow("error report after handled frames ends the message")
        << QStringList() << QStringList{kn + QStringLiteral("ERROR: 002 fel") + listA}
        << QStringList{kCaption, QStringLiteral("Info(Servern svarade med f\u00F6ljande fel: 002 fel") + listA + ")"}
        << "" << "";
    QTest::newRow("empty list each time shows the box and the client page")
        << QStringList{listA} << QStringList{empty, empty}
        << QStringList{"Repaint", "SyncSayList(0)", "Announce(0,1)", kEmptyBox, "SetTabs(tsClientSettings)",
                       "ShowModal", "Repaint", "SyncSayList(0)", "Announce(0,0)", kEmptyBox,
                       "SetTabs(tsClientSettings)", "ShowModal"}
        << "" << "";
    QTest::newRow("ordered by CallIX, balloon in order of arrival")
        << QStringList()
        << QStringList{CurrentList(Record("C", 3, 3, {"c1"}) + Record("A", 1, 1, {"a1", "a2"}) + Record("B", 2, 2, {"b1"}))}
        << QStringList{"Minimize", "Repaint", "SyncSayList(3)", "Announce(4,0)"} << "A,B,C"
        << QStringLiteral("c1 kallar p\u00E5 C, \ra1 kallar p\u00E5 A, \ra2 kallar p\u00E5 A, \rb1 kallar p\u00E5 B, \r");
    QTest::newRow("calls without callers count nothing")
        << QStringList() << QStringList{CurrentList(Record("A", 1, 1, {}) + Record("B", 2, 2, {}))}
        << QStringList{"Minimize", "Repaint", "SyncSayList(2)", "Announce(0,0)"} << "A,B" << "";
    QTest::newRow("second non-empty list does not start the minimize timer")
        << QStringList{listA} << QStringList{listB}
        << QStringList{"Repaint", "SyncSayList(1)", "Announce(2,1)"} << "Bo"
        << QStringLiteral("Rum 2 kallar p\u00E5 Bo, \rRum 3 kallar p\u00E5 Bo, \r");
    QTest::newRow("first non-empty list after an empty one starts it")
        << QStringList{listA, empty} << QStringList{listB}
        << QStringList{"Minimize", "Repaint", "SyncSayList(1)", "Announce(2,0)"} << "Bo"
        << QStringLiteral("Rum 2 kallar p\u00E5 Bo, \rRum 3 kallar p\u00E5 Bo, \r");
    QTest::newRow("refused version drops the rest")
        << QStringList{listA} << QStringList{listB + Frame("RETSERVERVERSION", {"1.9.2"}) + kn}
        << QStringList{"Version(1.9.2)"} << "Anna" << QStringLiteral("Rum 1 kallar p\u00E5 Anna, \r");
    QTest::newRow("accepted version goes on with the message")
        << QStringList() << QStringList{listA + Frame("RETSERVERVERSION", {"2.0.0"})}
        << QStringList{"Version(2.0.0)", "Minimize", "Repaint", "SyncSayList(1)", "Announce(1,0)"} << "Anna"
        << QStringLiteral("Rum 1 kallar p\u00E5 Anna, \r");
    QTest::newRow("all callables before station callables")
        << QStringList()
        << QStringList{Frame("RETSTATIONCALLABLES", {"12", "0"}) + Frame("RETALLCALLABLES", {"Anna", "12", "", "", "", "", "T"})}
        << QStringList{"ApplyAllResources(" + kCur + "RETALLCALLABLES:Anna:12:::::T:)",
                       "ApplyStationResources(" + kCur + "RETSTATIONCALLABLES:12:0:)"}
        << "" << "";
    QTest::newRow("unknown frame alone changes nothing")
        << QStringList{listA} << QStringList{Frame("SOMETHING", {"1"}), QStringLiteral("   \r\n")} << QStringList()
        << "Anna" << QStringLiteral("Rum 1 kallar p\u00E5 Anna, \r");
    // Several frames of several commands in one message: pass k handles the
    // k-th frame of each command, in the dispatcher's order.
    const QString kn2 = Frame(QStringLiteral("RETKLINIKNAMN"), {QStringLiteral("Andra")});
    const QString all = Frame("RETALLCALLABLES", {"Anna", "12", "", "", "", "", "T"});
    const QString station = Frame("RETSTATIONCALLABLES", {"12", "0"});
    const QString kCaption2 = QStringLiteral("Caption(TESK Windows Visningsklient - Andra  version: 9.8.7.6)");
    const QString allLog = "ApplyAllResources(" + kCur + "RETALLCALLABLES:Anna:12:::::T:)";
    const QString stationLog = "ApplyStationResources(" + kCur + "RETSTATIONCALLABLES:12:0:)";
    QTest::newRow("mixed message, two frames of each command")
        << QStringList()
        << QStringList{listA + station + kn + Frame("TESKCLIENTDATA", {"V", "P", "255", "7"}) + all + listB + kn2
                       + Frame("RETSERVERVERSION", {"2.0.0"}) + station + all}
        << QStringList{"Version(2.0.0)", "HintPanel(0)", kCaption, allLog, stationLog, "Minimize", "Repaint",
                       "SyncSayList(1)", "Announce(1,0)", kCaption2, allLog, stationLog, "Repaint", "SyncSayList(1)",
                       "Announce(2,1)"}
        << "Bo" << QStringLiteral("Rum 2 kallar p\u00E5 Bo, \rRum 3 kallar p\u00E5 Bo, \r");
    QTest::newRow("mixed message, a refused version in the second pass")
        << QStringList()
        << QStringList{Frame("RETSERVERVERSION", {"2.0.0"}) + listA + kn + Frame("RETSERVERVERSION", {"1.0.0"})
                       + listB + kn2}
        << QStringList{"Version(2.0.0)", kCaption, "Minimize", "Repaint", "SyncSayList(1)", "Announce(1,0)",
                       "Version(1.0.0)"}
        << "Anna" << QStringLiteral("Rum 1 kallar p\u00E5 Anna, \r");
    QTest::newRow("mixed message, an error report after the first pass's frames")
        << QStringList{listA}
        << QStringList{kn + listB + kn2 + QStringLiteral("ERROR: 002 fel")}
        << QStringList{kCaption, QStringLiteral("Info(Servern svarade med f\u00F6ljande fel: 002 fel)")}
        << "Anna" << QStringLiteral("Rum 1 kallar p\u00E5 Anna, \r");
    QTest::newRow("settings answer is taken")
        << QStringList() << QStringList{Frame("RETINITEXT", {"42"})} << QStringList() << "" << "";
}

void TestDispatcher::dispatch()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, expectedLog);
    QFETCH(QString, names);
    QFETCH(QString, balloon);

    Fixture f;
    for (const QString& m : before)
        f.dispatcher.HandleServerMessage(m);
    f.log.clear();
    for (const QString& m : messages)
        f.dispatcher.HandleServerMessage(m);
    QCOMPARE(f.log, expectedLog);
    QCOMPARE(Names(f.model), names);
    QCOMPARE(f.model.BalloonText, balloon);
}

void TestDispatcher::clientData_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<bool>("dialogVisible");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QStringList>("expectedLog");

    QTest::newRow("numbers") << Frame("TESKCLIENTDATA", {"VISNING_1", "Rum 1", "255", "17"}) << false
                             << "17|VISNING_1|Rum 1|255" << QStringList{"HintPanel(0)"};
    QTest::newRow("non-numeric number gives -1")
        << Frame("TESKCLIENTDATA", {QStringLiteral("V\u00C4NTRUM"), "Plats", "x", "abc"}) << true
        << QStringLiteral("-1|V\u00C4NTRUM|Plats|0") << QStringList{"HintPanel(0)", "SetTabs(tsClientSettings)"};
    QTest::newRow("missing fields") << Frame("TESKCLIENTDATA", {"N"}) << false << "-1|N||0"
                                    << QStringList{"HintPanel(0)"};
}

void TestDispatcher::clientData()
{
    QFETCH(QString, frame);
    QFETCH(bool, dialogVisible);
    QFETCH(QString, own);
    QFETCH(QStringList, expectedLog);

    Fixture f;
    f.systemRegister.visible = dialogVisible;
    f.identity.OwnClientData.Lopnr = 5;
    f.dispatcher.HandleServerMessage(frame);
    const TTESKClientData& d = f.identity.OwnClientData;
    QCOMPARE(QStringLiteral("%1|%2|%3|%4").arg(d.Lopnr).arg(d.Name, d.FriendlyName).arg(d.Color), own);
    QCOMPARE(f.log, expectedLog);
}

void TestDispatcher::failureInPassIsReported()
{
    Fixture f;
    f.announcer.throwOnAnnounce = true;
    const QString kn = Frame(QStringLiteral("RETKLINIKNAMN"), {QStringLiteral("Kliniken")});
    // The second list never gets handled: the failure drops the rest.
    f.dispatcher.HandleServerMessage(CurrentList(Record("A", 1, 1, {"x"})) + kn
                                     + CurrentList(Record("B", 2, 1, {"y"})));
    QCOMPARE(f.log, QStringList({kCaption, "Minimize", "Repaint", "SyncSayList(1)",
                                 QStringLiteral("Info(Error in ClientSocket1Read!\r\rannouncer failed)")}));
    QCOMPARE(Names(f.model), QStringLiteral("A"));
}

namespace {

// `size` characters of 30-byte settings answers, with a clinic name among
// every thousand and a call list after the 17000th; `expected` gets what the
// dispatcher logs for it, settings answers as "Ini(value)", in the passes'
// order: pass k hands over the k-th answer, then the k-th clinic name, and
// the first pass the one list.
QString ShortFrames(qsizetype size, QStringList& expected)
{
    QString message;
    message.reserve(size + 4096);
    QStringList answers;
    QStringList captions;
    while (message.size() < size) {
        const int frames = int(answers.size());
        if (frames % 1000 == 0) {
            const QString name = QStringLiteral("K%1").arg(captions.size() + 1);
            message += Frame(QStringLiteral("RETKLINIKNAMN"), {name});
            captions << QStringLiteral("Caption(TESK Windows Visningsklient - %1  version: 9.8.7.6)").arg(name);
        }
        if (frames == 17000)
            message += CurrentList(Record("Anna", 1, 1, {"Rum 1"}));
        const QString value = QStringLiteral("%1").arg(frames, 6, 10, QChar('0'));
        message += Frame(QStringLiteral("RETINITEXT"), {value});
        answers << QStringLiteral("Ini(%1)").arg(value);
    }
    for (qsizetype k = 0; k < answers.size(); ++k) {
        expected << answers[k];
        if (k < captions.size())
            expected << captions[k];
        if (k == 0)
            expected << "Minimize" << "Repaint" << "SyncSayList(1)" << "Announce(1,0)";
    }
    return message;
}

// The fastest of a few runs of one message: a run that the machine's other
// work interrupts only ever takes longer.
qint64 FastestDispatchNs(const QString& message, int runs)
{
    Fixture f;
    qint64 fastest = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        f.dispatcher.HandleServerMessage(message);
        fastest = std::min(fastest, clock.nsecsElapsed());
    }
    return fastest;
}

constexpr qsizetype kMiB = 1024 * 1024;

} // namespace

void TestDispatcher::megabyteOfShortFrames()
{
    // Every frame is handled, in the passes' order, and in a time far from
    // what cutting each frame out and searching the text again from the start
    // took (minutes). The bound is a hundred times what a linear engine needs
    // on a busy build machine, so it never flakes.
    Fixture f;
    QObject::connect(&f.temp.settings(), &SettingsStore::iniReplyReceived,
                     [&f](const QString& value) { f.log << QStringLiteral("Ini(%1)").arg(value); });
    QStringList expected;
    const QString message = ShortFrames(kMiB, expected);
    QCOMPARE(Frame(QStringLiteral("RETINITEXT"), {QStringLiteral("000000")}).size(), 30);
    QVERIFY(message.size() / 30 > 34000);
    QElapsedTimer clock;
    clock.start();
    f.dispatcher.HandleServerMessage(message);
    const qint64 elapsedMs = clock.elapsed();
    QCOMPARE(f.log, expected);
    QCOMPARE(Names(f.model), QStringLiteral("Anna"));
    QVERIFY2(elapsedMs < 3000, qPrintable(QStringLiteral("1 MiB of short frames took %1 ms").arg(elapsedMs)));
}

void TestDispatcher::dispatchTimeGrowsLinearly()
{
    // Four times the message, about four times the time; a quadratic engine
    // needs sixteen. Eight leaves room for the cache and the machine's other
    // work, and the fastest of three runs takes out the interruptions.
    QStringList ignored;
    const qint64 one = FastestDispatchNs(ShortFrames(kMiB, ignored), 3);
    // A quadratic engine stops here rather than spend minutes on 4 MiB.
    QVERIFY2(one < 3000LL * 1000 * 1000, qPrintable(QStringLiteral("1 MiB took %1 ms").arg(one / 1e6)));
    const qint64 four = FastestDispatchNs(ShortFrames(4 * kMiB, ignored), 3);
    qInfo("fastest of three: 1 MiB %.1f ms, 4 MiB %.1f ms", one / 1e6, four / 1e6);
    QVERIFY2(four < 8 * one, qPrintable(QStringLiteral("1 MiB took %1 ms, 4 MiB %2 ms").arg(one / 1e6).arg(four / 1e6)));
}

void TestDispatcher::rebuildInsideTheEmptyListDialog()
{
    // The empty list is shown and announced before its notice opens; a list
    // that arrives while the notice is open is the last word, and nothing of
    // the empty list's handling comes after it to count 0 over its calls.
    Fixture f;
    f.dispatcher.HandleServerMessage(CurrentList(Record("A", 1, 1, {"x", "y"})));
    f.log.clear();
    bool nested = false;
    f.systemRegister.onShowModal = [&] {
        if (nested)
            return;
        nested = true;
        f.dispatcher.HandleServerMessage(CurrentList(Record("B", 2, 1, {"z"})));
    };
    f.dispatcher.HandleServerMessage(CurrentList(QString()));
    QCOMPARE(f.log, QStringList({"Repaint", "SyncSayList(0)", "Announce(0,2)", kEmptyBox, "SetTabs(tsClientSettings)",
                                 "ShowModal", "Minimize", "Repaint", "SyncSayList(1)", "Announce(1,0)"}));
    QCOMPARE(Names(f.model), QStringLiteral("B"));
}

void TestDispatcher::olderListNeverAppliedAfterNewer_data()
{
    QTest::addColumn<QString>("first");  // the list whose notice opens
    QTest::addColumn<QString>("opener"); // how the nested message gets in
    QTest::newRow("empty list's notice box") << CurrentList(QString()) << "box";
    QTest::newRow("empty list's dialog") << CurrentList(QString()) << "dialog";
}

void TestDispatcher::olderListNeverAppliedAfterNewer()
{
    // Two lists in one message; while the first one's notice is open a
    // newer message is handled. The second list of the older message must
    // not be put back over the newer one.
    QFETCH(QString, first);
    QFETCH(QString, opener);

    Fixture f;
    bool nested = false;
    const auto newer = [&] {
        if (nested)
            return;
        nested = true;
        f.dispatcher.HandleServerMessage(CurrentList(Record("Ny", 3, 1, {"n"})));
    };
    if (opener == QLatin1String("box"))
        f.messages.onInfo = newer;
    else
        f.systemRegister.onShowModal = newer;
    f.dispatcher.HandleServerMessage(first + CurrentList(Record("Gammal", 2, 1, {"g"})));
    QVERIFY(nested);
    QCOMPARE(Names(f.model), QStringLiteral("Ny"));
    QVERIFY(!f.log.contains(QStringLiteral("Announce(1,1)")));
}

void TestDispatcher::noticeIsNotStackedOnItself_data()
{
    // While a notice and its dialog are open, the server may send the same
    // news again and again (an unconfigured display gets an empty list at
    // every change in the clinic): one notice stays open, the repeats do the
    // rest of their handling without a box of their own. Once it is closed,
    // the next repeat shows it again.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("expectedLog");

    const QString empty = CurrentList(QString());
    const QStringList emptyNotice{kEmptyBox, "SetTabs(tsClientSettings)", "ShowModal"};
    const QStringList emptyRest{"Repaint", "SyncSayList(0)", "Announce(0,0)"};
    QTest::newRow("empty list") << empty << emptyRest + emptyNotice + emptyRest + emptyRest + emptyRest + emptyNotice;
    const QStringList unknownNotice{kUnknownClientBox, "HintPanel(1)", "SetTabs(tsClientSettings)", "ShowModal"};
    QTest::newRow("unregistered client") << QStringLiteral("ERROR: 001") << unknownNotice + unknownNotice;
}

void TestDispatcher::noticeIsNotStackedOnItself()
{
    QFETCH(QString, message);
    QFETCH(QStringList, expectedLog);

    Fixture f;
    int repeats = 0;
    f.systemRegister.onShowModal = [&] {
        // Two repeats arrive while the first notice is open, one inside the other.
        if (repeats >= 2)
            return;
        ++repeats;
        f.dispatcher.HandleServerMessage(message);
        if (repeats == 1)
            f.dispatcher.HandleServerMessage(message);
    };
    f.dispatcher.HandleServerMessage(message);
    QCOMPARE(repeats, 1);
    f.systemRegister.onShowModal = {};
    f.dispatcher.HandleServerMessage(message);
    QCOMPARE(f.log, expectedLog);
}

void TestDispatcher::holdersSeeTheRebuild()
{
    Fixture f;
    f.dispatcher.HandleServerMessage(CurrentList(Record("A", 1, 1, {"x"})));
    // A holder in the manner of the board's selection.
    TCaller* held = f.model.findCaller(1, 100);
    QVERIFY(held);
    const quint64 heldGeneration = f.model.generation();
    QObject::connect(&f.model, &CallListModel::aboutToRebuild, [&] { held = nullptr; });
    f.dispatcher.HandleServerMessage(CurrentList(Record("A", 1, 1, {"x"})));
    QVERIFY(!held);
    QVERIFY(f.model.generation() != heldGeneration);
    QVERIFY(f.model.findCaller(1, 100));
}

void TestDispatcher::noticeLeavesTheOpenClientPageAlone_data()
{
    // The notices point at the client page; a dialog already open there is
    // not loaded again (which would ask for the resource lists anew and
    // rebuild them under the person choosing resources), anywhere else it
    // is turned to the page. The box is shown either way.
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<SysRegPage>("page");
    QTest::addColumn<QStringList>("dialogCalls");

    const QString empty = CurrentList(QString());
    const QString unknown = QStringLiteral("ERROR: 001");
    const QStringList leftAlone{"ShowModal"};
    const QStringList turned{"SetTabs(tsClientSettings)", "ShowModal"};
    QTest::newRow("empty list, dialog open on the client page")
        << empty << true << SysRegPage::tsClientSettings << leftAlone;
    QTest::newRow("empty list, dialog open on another page") << empty << true << SysRegPage::tsOvrigtShow << turned;
    QTest::newRow("empty list, dialog closed on the client page")
        << empty << false << SysRegPage::tsClientSettings << turned;
    QTest::newRow("unknown client, dialog open on the client page")
        << unknown << true << SysRegPage::tsClientSettings << leftAlone;
    QTest::newRow("unknown client, dialog open on another page")
        << unknown << true << SysRegPage::tsServersettings << turned;
}

void TestDispatcher::noticeLeavesTheOpenClientPageAlone()
{
    QFETCH(QString, message);
    QFETCH(bool, visible);
    QFETCH(SysRegPage, page);
    QFETCH(QStringList, dialogCalls);

    Fixture f;
    f.systemRegister.visible = visible;
    f.systemRegister.page = page;
    f.dispatcher.HandleServerMessage(message);
    QStringList calls;
    for (const QString& entry : f.log) {
        if (entry.startsWith(QLatin1String("SetTabs(")) || entry == QLatin1String("ShowModal"))
            calls << entry;
    }
    QCOMPARE(calls, dialogCalls);
    QCOMPARE(f.messages.infos.size(), 1);
}

QTEST_GUILESS_MAIN(TestDispatcher)
#include "test_dispatcher.moc"
