/*
 * Tests the system-register settings dialog as a window: at its fixed size every caption fits and
 * stays inside its page; a request from the program shows it without modality and without
 * blocking; and the main window's settings action opens it at the server page. Each test builds
 * its own dialog, through SysRegFixture, through hand-built services with a connection that is
 * never up, or through the main window that parents it. No state is shared between tests.
 */
#include "SysRegFixture.h"

#include "display/MainWindow.h"
#include "sysreg/ClientPage.h"
#include "sysreg/ServerPage.h"
#include "TestWindowServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace tesk;
using tesk::test::SysRegFixture;
using tesk::test::waitUntil;

// Without this QTest::addColumn and QFETCH cannot carry SysRegPage in their QVariant rows.
Q_DECLARE_METATYPE(tesk::SysRegPage)

class TestSysRegWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row per page that SetTabs can open; each row runs nothingCutOff once.
    void nothingCutOff_data()
    {
        QTest::addColumn<SysRegPage>("page");
        QTest::newRow("server") << SysRegPage::tsServersettings;
        QTest::newRow("client") << SysRegPage::tsClientSettings;
        QTest::newRow("voice") << SysRegPage::tsVoice;
        QTest::newRow("Övrigt") << SysRegPage::tsOvrigtShow;
    }

    // At the fixed size, every caption shows whole: each label, check box,
    // radio button and button at least as large as it asks to be.
    void nothingCutOff()
    {
        QFETCH(SysRegPage, page);
        // The fixture must connect before SetTabs, and the size is compared only after the window
        // is exposed, so the layout has already run.
        SysRegFixture f;
        QVERIFY(f.connectToServer());
        f.dialog->SetTabs(page);
        f.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
        QCOMPARE(f.dialog->size(), QSize(573, 391));

        QWidget* current = f.dialog->PageControl1->currentWidget();
        QList<QWidget*> controls;
        // findChildren searches recursively, so captions nested in group boxes on the page are
        // checked too.
        for (QWidget* w : current->findChildren<QWidget*>()) {
            if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))
                controls << w;
        }
        // The three bottom buttons are not on the page: they get the size check but are skipped by
        // the isAncestorOf test below.
        controls << f.dialog->btnSave << f.dialog->btnCancel << f.dialog->btnReturn;
        for (QWidget* w : controls) {
            // Only widgets shown in the dialog are checked; hidden controls may legitimately be
            // smaller than their hint.
            if (!w->isVisibleTo(f.dialog.get()))
                continue;
            const QSize hint = w->sizeHint();
            // Every collected widget is a QLabel or a QAbstractButton, so the second cast is never
            // null here.
            const QString what = w->metaObject()->className() + QStringLiteral(" \"")
                + (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                            : qobject_cast<QAbstractButton*>(w)->text())
                + QStringLiteral("\" ");
            QVERIFY2(w->width() >= hint.width() && w->height() >= hint.height(),
                     qPrintable(what + QStringLiteral("%1x%2 < hint %3x%4")
                                           .arg(w->width()).arg(w->height()).arg(hint.width()).arg(hint.height())));
            // Inside the page, not pushed past its edge.
            if (!current->isAncestorOf(w))
                continue;
            // The control's rectangle in page coordinates: at x 500 with width 80 it ends at 580,
            // which fails on a page 560 wide.
            const QRect onPage(w->mapTo(current, QPoint(0, 0)), w->size());
            QVERIFY2(current->rect().contains(onPage), qPrintable(what + QStringLiteral("outside the page")));
        }
        f.dialog->hide();
    }

    void shownWithoutWaitingClosedByReturn()
    {
        SysRegFixture f;
        // The program opens the dialog by itself (no server name, a failed
        // first connection) where nobody may be at the screen: shown, and
        // back at once, modal to nothing.
        SystemRegisterServices s;
        s.settings = &f.temp.settings();
        s.identity = &f.identity;
        s.messages = &f.messages;
        // The connection is always down; reconnects counts ServerReconnectProc calls so the test
        // can show that Return triggers none.
        struct Offline : SysRegConnection {
            int reconnects = 0;
            bool isConnected() const override { return false; }
            quint64 connectionSerial() const override { return 0; }
            QString ServerVersion() const override { return {}; }
            void clearServerVersion() override {}
            void setHasConnected(bool) override {}
            void setUpdateCheckPending(bool) override {}
            void CloseConnection() override {}
            void ServerSettingsSaving() override {}
            void ServerSettingsChanged() override {}
            void ServerReconnectProc(bool) override { ++reconnects; }
            void SendFrame(const QString&, const QStringList&) override {}
        };
        auto offline = std::make_unique<Offline>();
        Offline* link = offline.get();
        s.connection = std::move(offline);
        s.soundLabels = [] { return QStringList(); };
        TfrmSystreg dialog(std::move(s));

        dialog.SetTabs(SysRegPage::tsClientSettings);
        dialog.ShowModalUnlessVisible();
        QVERIFY(dialog.isVisible());
        // No active modal widget and a non-modal dialog show that ShowModalUnlessVisible returned
        // without entering a modal loop.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!dialog.isModal());
        // A second request while it is open brings it forward, where it is.
        const QPoint at = dialog.pos();
        dialog.SetTabs(SysRegPage::tsServersettings);
        dialog.ShowModalUnlessVisible();
        QVERIFY(dialog.isVisible());
        // An unchanged position shows that the second call only raised the open dialog and did not
        // re-centre it.
        QCOMPARE(dialog.pos(), at);
        dialog.btnReturn->click();
        QVERIFY(!dialog.isVisible());
        // Return closes the dialog but keeps the page last requested.
        QCOMPARE(dialog.currentPage(), SysRegPage::tsServersettings);
        QCOMPARE(link->reconnects, 0);
        // Centred on the screen (give or take the frame).
        if (QScreen* screen = QGuiApplication::primaryScreen())
            QVERIFY2(qAbs(dialog.geometry().center().x() - screen->availableGeometry().center().x()) <= 4,
                     qPrintable(QStringLiteral("%1 vs %2").arg(dialog.geometry().center().x()).arg(screen->availableGeometry().center().x())));
    }

    void mainWindowOpensItAtTheServerPage()
    {
        tesk::test::TempSettings temp;
        tesk::test::RecordingMessages messages;
        ClientIdentity identity(temp.settings(), {});
        temp.setUser(QStringLiteral("ServerSettings"), QStringLiteral("ServerName"), QStringLiteral("stored.host"));
        MainWindowServices s = tesk::test::BaseWindowServices(temp, identity, messages);
        s.trayAvailable = [] { return false; };
        TfrmTeskShowMain window(std::move(s));
        // systemRegister() returns a base reference; the cast checks that the concrete dialog is a
        // TfrmSystreg owned by this window.
        auto* dialog = dynamic_cast<TfrmSystreg*>(&window.systemRegister());
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), &window);
        QVERIFY(dialog->tsClientSettings->isHintPanelShown());

        window.BitBtn1Click(); // "Inställningar...", F10 and the tray item
        // Back at once, the dialog beside the window at its server page.
        QVERIFY(dialog->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(dialog->currentPage(), SysRegPage::tsServersettings);
        QCOMPARE(dialog->tsServersettings->edServername->text(), QStringLiteral("stored.host"));
        dialog->close();
        QVERIFY(!dialog->isVisible());
    }
};

// QTEST_MAIN creates a QApplication, which these widget tests need.
QTEST_MAIN(TestSysRegWindow)
#include "test_sysreg_window.moc"
