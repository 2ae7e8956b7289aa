// The dialog beside the program's own boxes, left open as on a wall display
// nobody looks at: what the server sends again and again, and what a server
// save may ask, must not pile up or undo what a person is doing.

#include "SysRegFixture.h"

#include "protocol/Commands.h"
#include "protocol/Framing.h"
#include "sysreg/ClientPage.h"
#include "display/connection/ServerConnection.h"
#include "sysreg/ServerPage.h"

#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace tesk;
using tesk::test::FakeServer;
using tesk::test::SysRegFixture;
using tesk::test::waitUntil;

namespace {

const QString kCur = QStringLiteral("\u00A4");

bool IsFrame(const QString& frame, const QString& command)
{
    return frame.startsWith(kCur + command + QLatin1Char(':'));
}

int Count(const FakeServer& server, const QString& command)
{
    int n = 0;
    for (const QString& frame : server.frames())
        n += IsFrame(frame, command) ? 1 : 0;
    return n;
}

QStringList Texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

int OpenQuestions(WidgetMessages& boxes)
{
    int n = 0;
    for (QMessageBox* box : boxes.presenter().openBoxes())
        n += box->icon() == QMessageBox::Question ? 1 : 0;
    return n;
}

} // namespace

class TestSysRegOpenBoxes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void repeatedNoticeLeavesTheClientPageAlone_data();
    void repeatedNoticeLeavesTheClientPageAlone();
    void serverSaveDuringAnAttemptAsksOnce();
};

void TestSysRegOpenBoxes::repeatedNoticeLeavesTheClientPageAlone_data()
{
    QTest::addColumn<QString>("news");
    QTest::newRow("empty call list") << kCur + QStringLiteral("CURRENTLIST::CURRENTLIST") + kCur;
    QTest::newRow("client not registered") << QStringLiteral("ERROR: 001");
}

// An unconfigured display gets an empty list (or "ERROR: 001") at every
// change in the clinic. The first brings up the box and the client page;
// the repeats find the person choosing resources there and must leave the
// page as it is: not loaded again, no second request for the lists, the
// picks not yet saved kept, "Spara" still usable.
void TestSysRegOpenBoxes::repeatedNoticeLeavesTheClientPageAlone()
{
    QFETCH(QString, news);
    SysRegFixture::Options o;
    o.realBoxes = true;
    SysRegFixture f(o);
    int clinics = 0;
    f.server.setResponder([&](const QString& frame) -> QString {
        if (IsFrame(frame, cmd::GETALLCALLABLES))
            return ComposeFrame(QStringLiteral("RETALLCALLABLES"),
                                {QStringLiteral("L\u00E4kare"), QStringLiteral("12"), "x", "x", "x", "x", "T",
                                 QStringLiteral("Sk\u00F6terska"), QStringLiteral("7"), "x", "x", "x", "x", "T",
                                 QStringLiteral("Kurator"), QStringLiteral("3"), "x", "x", "x", "x", "T"});
        if (IsFrame(frame, cmd::GETSTATIONCALLABLES))
            return ComposeFrame(QStringLiteral("RETSTATIONCALLABLES"), {QStringLiteral("12"), QStringLiteral("0")});
        if (IsFrame(frame, cmd::GETKLINIKNAMN))
            return ComposeFrame(QStringLiteral("RETKLINIKNAMN"), {QStringLiteral("Klinik %1").arg(++clinics)});
        return f.answer(frame);
    });
    QVERIFY(f.connectToServer());
    QVERIFY(waitUntil([&] { return f.model.kliniknamn == QStringLiteral("Klinik 1"); }));

    ClientPage& page = *f.dialog->tsClientSettings;
    QSignalSpy presented(&f.boxes->presenter(), &MessagePresenter::boxPresented);
    f.server.send(news);
    QVERIFY(waitUntil([&] { return f.dialog->isVisible() && page.ListBox2->count() == 1; }));
    QVERIFY(f.pageLoaded());
    QCOMPARE(f.dialog->currentPage(), SysRegPage::tsClientSettings);
    QCOMPARE(Count(f.server, cmd::GETALLCALLABLES), 1);

    // Somebody picks a second resource and has not saved it yet.
    page.ListBox1->item(0)->setSelected(true);
    page.BitBtn1->click();
    const QStringList picked = Texts(page.ListBox2);
    QCOMPARE(picked.size(), 2);

    // The same news again. A round trip after it (the clinic name) shows that
    // anything it might have asked the server for has been answered too.
    f.server.send(news);
    QVERIFY(waitUntil([&] { return presented.count() >= 2; }));
    f.connection->SendFrame(cmd::GETKLINIKNAMN, {f.identity.GetClientName()});
    QVERIFY(waitUntil([&] { return f.model.kliniknamn == QStringLiteral("Klinik 2"); }));

    QCOMPARE(Count(f.server, cmd::GETALLCALLABLES), 1);
    QCOMPARE(Texts(page.ListBox2), picked);
    QCOMPARE(f.dialog->currentPage(), SysRegPage::tsClientSettings);
    QVERIFY(f.dialog->btnSave->isEnabled());
    // The box is the one still open, not a second one beside it.
    QCOMPARE(f.boxes->presenter().openBoxes().size(), 1);
    QVERIFY(f.boxes->presenter().openBoxes().first()->isVisible());
    f.dialog->hide();
}

// A display that has never connected is being pointed at another server
// while its attempt at the old one is still under way. That attempt is
// dropped at the click: it must neither fail in the pause and ask about the
// old server (a box that the end of the pause takes away again, and a second
// question after it) nor get through and run a handshake against it.
// "Redigera serverinställningarna?" comes once, about the new server, and
// stays while the countdown goes on trying.
void TestSysRegOpenBoxes::serverSaveDuringAnAttemptAsksOnce()
{
    SysRegFixture::Options o;
    o.realBoxes = true;
    o.pauseMs = 500;
    o.retryTickMs = 10;
    SysRegFixture f(o);
    // Two addresses nobody listens at: an attempt fails as soon as it is made.
    const quint16 oldPort = f.server.port();
    f.server.close();
    FakeServer gone;
    QVERIFY(gone.listen());
    const quint16 newPort = gone.port();
    gone.close();
    f.temp.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerName"), QStringLiteral("127.0.0.1"));
    f.temp.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerPort"), QString::number(oldPort));
    f.dialog->show();
    f.dialog->SetTabs(SysRegPage::tsServersettings);
    QVERIFY(f.pageLoaded());
    f.dialog->tsServersettings->edServerport->setValue(newPort);

    int attempts = 0;
    connect(f.connection.get(), &ServerConnection::statusTextChanged, this, [&](const QString& status) {
        if (status == QStringLiteral("Ej ansluten - f\u00F6rs\u00F6ker ansluta..."))
            ++attempts;
    });
    QSignalSpy presented(&f.boxes->presenter(), &MessagePresenter::boxPresented);
    QSignalSpy finished(f.dialog.get(), &TfrmSystreg::serverSaveFinished);
    f.connection->ConnectToServer(false);
    f.dialog->btnSave->click();
    QVERIFY(f.dialog->isPausing());
    // Before the fix, the old attempt's refusal came here, inside the pause,
    // and asked about the old port.
    QVERIFY(waitUntil([&] { return f.connection->socket().state() == QAbstractSocket::UnconnectedState; }));
    QVERIFY(finished.count() > 0 || finished.wait(5000));
    QVERIFY(waitUntil([&] { return OpenQuestions(*f.boxes) == 1; }));
    QVERIFY(waitUntil([&] { return attempts >= 4; }));

    QCOMPARE(presented.count(), 1);
    QCOMPARE(OpenQuestions(*f.boxes), 1);
    QMessageBox* question = f.boxes->presenter().openBoxes().first();
    QVERIFY(question->isVisible());
    QVERIFY2(question->text().contains(QStringLiteral("port %1!").arg(newPort)), qPrintable(question->text()));
    QVERIFY(!f.connection->HasConnected());
    f.dialog->hide();
}

QTEST_MAIN(TestSysRegOpenBoxes)
#include "test_sysreg_openboxes.moc"
