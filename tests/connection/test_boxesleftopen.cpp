// A wall display whose boxes nobody closes: the program's own message boxes
// and questions stay open for the whole test, while the server goes on
// sending call lists and keeps the settings answers back. The calls must go
// on reaching the board and being announced, newest last.
//
// Each test opens real boxes and never closes them. A box that waited for
// its answer (a modal exec) would never return, so none of these tests could
// get past the point where its box opens on a program that waits for boxes.

#include "ConnectionRig.h"

#include "common/ServerSettingsCopy.h"
#include "common/ui/WidgetMessages.h"
#include "display/announcer/Announcer.h"
#include "speech/SpeechEngine.h"

#include "FakeSpeechBackend.h"

#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace tesk;
using namespace tesk::test;

namespace {

const QString kAnnouncedSound = QStringLiteral("svar"); // the server's ActiveWindowsSound

// What the announcer does to the window and the speakers, at the platform's
// edge.
class RecordingWindow : public AnnouncerWindow {
public:
    explicit RecordingWindow(QStringList& effects)
        : m_effects(effects)
    {
    }
    void ShowBalloon(const QString&, const QString& text) override
    {
        m_effects << QStringLiteral("Balloon(%1)").arg(text.count(QStringLiteral(" kallar p\u00E5 ")));
    }
    void BringToFront() override {}
    void ApplyVisibility(int) override {}

private:
    QStringList& m_effects;
};

// A list of one call with `callers` waiting callers; its name tells lists apart.
QString List(const QString& name, int callers)
{
    QStringList fields;
    for (int i = 0; i < callers; ++i)
        fields << QStringLiteral("Rum %1").arg(i + 1) << QString::number(100 + i)
               << QStringLiteral("2024-01-02 08:00:00") << QStringLiteral("0") << QStringLiteral("0") << QString()
               << QString();
    return kCur + QStringLiteral("CURRENTLIST:%1:7:255:1:").arg(name) + kCur + '%' + fields.join('~') + '%' + kCur
        + QStringLiteral(":CURRENTLIST") + kCur;
}

const QString kEmptyList = kCur + QStringLiteral("CURRENTLIST::CURRENTLIST") + kCur;

QString Key(const QString& frame)
{
    return frame.section(QLatin1Char(':'), 2, 2);
}

// The connection rig with the program's real boxes, the real announcer (its
// balloon and sound recorded) and a speech engine that cannot start, so that
// its question is asked. ActiveWindowsSound is kept on the server; once
// `holdSettings` is set the server keeps every settings answer back.
struct WallRig {
    Rig rig;
    WidgetMessages boxes;
    QStringList effects;
    std::shared_ptr<FakeSpeechBackend::Script> script = std::make_shared<FakeSpeechBackend::Script>();
    std::unique_ptr<SpeechService> speech;
    std::unique_ptr<Announcer> announcer;
    bool holdSettings = false;
    QStringList asked; // keys of the settings reads the server got

    explicit WallRig(int replyTimeoutMs)
    {
        rig.set("TESK", "ShowBalloonInfo", "-1");
        rig.set("TESK", "PlayWindowsSound", "-1");
        rig.temp.registry().RegWriteString(RegistryRoot::CurrentUser, rig.temp.keyPath(QStringLiteral("TESK")),
                                           QStringLiteral("ActiveWindowsSound"), QString());
        rig.temp.settings().setReplyTimeout(replyTimeoutMs);

        script->voicesThrow = true;
        speech = std::make_unique<SpeechService>(rig.temp.settings(), boxes, FakeSpeechBackend::factory(script));

        Announcer::Services a;
        a.model = &rig.model;
        a.settings = &rig.temp.settings();
        a.window = std::make_unique<RecordingWindow>(effects);
        a.say = [this](SpeechRequest request) { speech->say(std::move(request)); };
        a.playSound = [this](const QString& alias) { effects << QStringLiteral("Sound(%1)").arg(alias); };
        announcer = std::make_unique<Announcer>(std::move(a));

        rig.dispatcher.reset();
        rig.connection.reset();
        rig.connection =
            std::make_unique<ServerConnection>(rig.temp.settings(), *rig.identity, boxes, rig.systemRegister);
        rig.dispatcher = std::make_unique<MessageDispatcher>(rig.model, rig.temp.settings(), *rig.identity, boxes,
                                                             rig.systemRegister, *announcer);
        ConnectDispatcher(*rig.connection, *rig.dispatcher);
        rig.server.setResponder([this](const QString& frame) -> QString {
            if (frame.startsWith(kCur + QStringLiteral("GETSERVERVERSION:")))
                return ComposeFrame(QStringLiteral("RETSERVERVERSION"), {QStringLiteral("1.10.4")});
            if (!frame.startsWith(kCur + QStringLiteral("GETINITEXT:")))
                return {};
            asked << Key(frame);
            if (holdSettings)
                return {};
            return ComposeFrame(QStringLiteral("RETINITEXT"), {kAnnouncedSound});
        });
    }
    ~WallRig()
    {
        rig.connection->StopTimers();
        rig.dispatcher.reset();
        rig.connection.reset();
    }

    // Connected, the settings of the handshake answered; from here on the
    // server keeps them back.
    bool connectAndHoldSettings()
    {
        rig.connection->Start();
        if (!rig.waitForStatus(QStringLiteral("Ansluten")))
            return false;
        if (!waitUntil([&] { return !rig.temp.settings().IsWaitingForServer(); }))
            return false;
        holdSettings = true;
        return true;
    }

    // A server error box and the speech question, both left open.
    bool openBoxes()
    {
        rig.server.send(QStringLiteral("ERROR: 042 databasen svarar inte"));
        speech->Recreate();
        return waitUntil([&] { return boxes.presenter().openBoxes().size() == 2; });
    }

    bool allBoxesStillOpen(int count)
    {
        const QList<QMessageBox*> open = boxes.presenter().openBoxes();
        if (open.size() != count)
            return false;
        for (QMessageBox* box : open) {
            if (!box->isVisible())
                return false;
        }
        return true;
    }

    QString board() const
    {
        if (rig.model.CallList.empty())
            return QStringLiteral("(empty)");
        return rig.model.CallList.front()->CallName + QLatin1Char('/')
            + QString::number(rig.model.CallList.front()->CurrentCallList.size());
    }
};

} // namespace

class TestBoxesLeftOpen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsAnnouncedWhileBoxesStayOpen();
    void emptyListsNoticeKeepsTheNewerCount();
    void twoListsInOneReadThenANewer();
};

// A server error box and the speech question are open, and the sound the
// announcement plays is kept on the server, which has stopped answering
// settings reads. Every later list still has its balloon and its sound.
// (Before, the read of the sound's name waited for the server inside the
// announcement, 60 s here: no sound would come within the waits below.)
void TestBoxesLeftOpen::listsAnnouncedWhileBoxesStayOpen()
{
    WallRig w(60000);
    QVERIFY(w.connectAndHoldSettings());
    QVERIFY(w.openBoxes());

    int sounds = 0;
    for (int callers = 1; callers <= 3; ++callers) {
        w.rig.server.send(List(QStringLiteral("L\u00E4kare"), callers));
        QVERIFY(waitUntil([&] { return w.board() == QStringLiteral("L\u00E4kare/%1").arg(callers); }));
        QCOMPARE(w.effects.filter(QStringLiteral("Sound(")).size(), ++sounds);
        QCOMPARE(w.effects.last(), QStringLiteral("Sound(%1)").arg(kAnnouncedSound));
        QCOMPARE(w.effects.filter(QStringLiteral("Balloon(%1)").arg(callers)).size(), 1);
    }
    // The settings answers are still being kept back, and nobody closed a box.
    QVERIFY(w.rig.temp.settings().IsWaitingForServer());
    QVERIFY(w.allBoxesStillOpen(2));
}

// An empty list opens its notice box, left open; a newer list follows. The
// board and the announcer go by the newer list: its calls are signalled,
// and a repeat of it with the same count is not signalled again.
// (Before, the empty list's handling ended after its box, announcing its 0
// over the newer list's count; here the box is never closed at all.)
void TestBoxesLeftOpen::emptyListsNoticeKeepsTheNewerCount()
{
    WallRig w(60000);
    QVERIFY(w.connectAndHoldSettings());
    w.rig.server.send(List(QStringLiteral("F\u00F6rst"), 1));
    QVERIFY(waitUntil([&] { return w.board() == QStringLiteral("F\u00F6rst/1"); }));

    w.rig.server.send(kEmptyList);
    QVERIFY(waitUntil([&] { return w.boxes.presenter().openBoxes().size() == 1; }));
    QCOMPARE(w.board(), QStringLiteral("(empty)"));
    const int sounds = int(w.effects.filter(QStringLiteral("Sound(")).size());

    w.rig.server.send(List(QStringLiteral("Nyare"), 2));
    QVERIFY(waitUntil([&] { return w.board() == QStringLiteral("Nyare/2"); }));
    QCOMPARE(w.rig.model.callerCount(), 2);
    QCOMPARE(w.effects.filter(QStringLiteral("Sound(")).size(), sounds + 1);
    QCOMPARE(w.effects.filter(QStringLiteral("Balloon(2)")).size(), 1);

    // Same calls again: the count the announcer compares with is the newer one.
    w.rig.server.send(List(QStringLiteral("Nyare"), 2) + ComposeFrame(QStringLiteral("RETKLINIKNAMN"), {"K"}));
    QVERIFY(waitUntil([&] { return w.rig.model.kliniknamn == QStringLiteral("K"); }));
    QCOMPARE(w.effects.filter(QStringLiteral("Sound(")).size(), sounds + 1);
    QCOMPARE(w.board(), QStringLiteral("Nyare/2"));
    QVERIFY(w.allBoxesStillOpen(1));
}

// Two lists in one read, a third, newer one in a read of its own while the
// first one's announcement reads the sound's name; boxes open all along. The
// board ends on the newest.
// (Before, the first list's announcement waited for that read and the third
// list was applied inside the wait; when it ended, here after 300 ms without
// an answer, the second list of the first read was put over the third.)
void TestBoxesLeftOpen::twoListsInOneReadThenANewer()
{
    WallRig w(300);
    QVERIFY(w.connectAndHoldSettings());
    QVERIFY(w.openBoxes());

    const int soundReads = int(w.asked.count(QStringLiteral("ActiveWindowsSound")));
    w.rig.server.send(List(QStringLiteral("Ett"), 1) + List(QStringLiteral("Tv\u00E5"), 2));
    // An announcement of these lists asks for the sound's name again.
    QVERIFY(waitUntil([&] { return w.asked.count(QStringLiteral("ActiveWindowsSound")) > soundReads; }));
    w.rig.server.send(List(QStringLiteral("Tre"), 3));
    QVERIFY(waitUntil([&] { return w.board() == QStringLiteral("Tre/3"); }));

    // Past the read's limit: nothing older comes back over the newest.
    const SettingKey sound{QStringLiteral("TESK"), QStringLiteral("ActiveWindowsSound")};
    QVERIFY(waitUntil([&] { return !w.rig.temp.settings().serverCopy()->isPending(sound); }));
    Rig::idle(50);
    QCOMPARE(w.board(), QStringLiteral("Tre/3"));
    QCOMPARE(w.effects.filter(QStringLiteral("Balloon(3)")).size(), 1);
    QVERIFY(w.allBoxesStillOpen(2));
}

QTEST_MAIN(TestBoxesLeftOpen)
#include "test_boxesleftopen.moc"
