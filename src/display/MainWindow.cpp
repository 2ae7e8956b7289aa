#include "display/MainWindow.h"

#include "common/ClientIdentity.h"
#include "common/NightMode.h"
#include "common/SettingsStore.h"
#include "protocol/TextHelpers.h"
#include "common/UserMessages.h"
#include "common/WallSettings.h"
#include "common/StartParameters.h"
#include "display/ScreenSaverSetting.h"
#include "display/ShowMode.h"
#include "display/StartSettings.h"
#include "display/StatusLamp.h"
#include "display/WindowAnnouncer.h"
#include "display/announcer/Announcer.h"
#include "display/board/CallBoardWidget.h"
#include "display/connection/AnnouncerPort.h"
#include "display/connection/MessageDispatcher.h"
#include "display/connection/StaleDataWatch.h"
#include "display/connection/SuspendResume.h"
#include "display/connection/SystemRegisterPort.h"
#include "platform/BringToFront.h"
#include "protocol/DateTimeValue.h"
#include "platform/PowerEvents.h"
#include "speech/QtSpeechBackend.h"
#include "speech/SpeechEngine.h"
#include "sysreg/ServerConnectionLink.h"
#include "sysreg/SystemRegisterFactory.h"
#include "sysreg/TfrmSystreg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include <exception>
#include <utility>

namespace tesk {

TfrmTeskShowMain::TfrmTeskShowMain(MainWindowServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_settings(*m_services.settings)
    , m_identity(*m_services.identity)
    , m_messages(*m_services.messages)
{
    if (!m_services.modalDialogOpen)
        m_services.modalDialogOpen = [] { return QApplication::activeModalWidget() != nullptr; };
    if (!m_services.wallClock)
        m_services.wallClock = [] { return QDateTime::currentDateTime(); };

    if (!m_services.speechBackend)
        m_services.speechBackend = QtSpeechBackendFactory();
    m_speech = std::make_unique<SpeechService>(m_settings, m_messages, m_services.speechBackend);
    m_systemRegister = m_services.createSystemRegister ? m_services.createSystemRegister(*this) : nullptr;
    if (!m_systemRegister) {
        SystemRegisterServices sysreg;
        sysreg.settings = &m_settings;
        sysreg.identity = &m_identity;
        sysreg.messages = &m_messages;
        sysreg.speech = m_speech.get();
        // The connection and the update client are made after the dialog.
        sysreg.connection =
            std::make_unique<ServerConnectionLink>([this]() -> ServerConnection& { return *m_connection; });
        auto dialog = CreateSystemRegister(std::move(sysreg), m_model, [this] { return m_update.get(); }, this);
        // However the dialog was opened, what it stored applies when it
        // closes: it is shown without waiting for it.
        connect(dialog.get(), &QDialog::finished, this, [this] {
            ApplyScreenSaverSetting();
            PaintBox1->update();
        });
        m_systemRegister = std::move(dialog);
    }
    if (m_services.createAnnouncer) {
        m_announcer = m_services.createAnnouncer(*this);
    } else {
        auto announcer = CreateWindowAnnouncer(*this, m_model, m_settings, SayTimer, *m_speech, m_services.playSound,
                                               m_services.announcerClock);
        m_ownAnnouncer = announcer.get();
        m_announcer = std::move(announcer);
    }
    if (!m_announcer)
        m_announcer = std::make_unique<NoAnnouncer>();

    m_dispatcher = std::make_unique<MessageDispatcher>(m_model, m_settings, m_identity, m_messages, *m_systemRegister,
                                                       *m_announcer, this);
    m_dispatcher->setProductVersion(m_services.productVersion);
    m_connection = std::make_unique<ServerConnection>(m_settings, m_identity, m_messages, *m_systemRegister,
                                                      m_services.connectionClock, this);
    ConnectDispatcher(*m_connection, *m_dispatcher);
    m_staleWatch = std::make_unique<StaleDataWatch>(m_services.wallClock);
    m_nightMode = std::make_unique<NightMode>(m_services.wallClock);
    // The update client reads the installation paths at each check; they are
    // filled in by FormCreate.
    if (m_services.createUpdateClient)
        m_update = m_services.createUpdateClient(*this);
    if (m_update)
        m_connection->setUpdateCheck(UpdateCheckOf(*m_update));
    m_suspendResume = std::make_unique<SuspendResume>(*m_connection, m_services.resumePauseMs, this);
    if (m_services.createPowerEvents)
        m_power = m_services.createPowerEvents();

    m_screenSaver = std::make_unique<ScreenSaverSetting>(m_settings);

    buildLayout();
    wireParts();
    FormCreate();
}

void TfrmTeskShowMain::wireParts()
{
    connect(m_dispatcher.get(), &MessageDispatcher::captionChanged, this, [this](const QString& caption) {
        setWindowTitle(caption);
        PaintBox1->setKliniknamn(m_model.kliniknamn);
    });
    connect(m_dispatcher.get(), &MessageDispatcher::minimizeTimerStartRequested, this,
            [this] { MinimizeTimer.start(); });
    connect(m_dispatcher.get(), &MessageDispatcher::boardRepaintRequested, PaintBox1,
            &CallBoardWidget::callListReplaced);

    ServerConnection* conn = m_connection.get();
    connect(conn, &ServerConnection::statusTextChanged, Label1, &QLabel::setText);
    connect(conn, &ServerConnection::lampChanged, this,
            [this, conn] { shServerConnected->setColor(conn->lampColour()); });
    connect(conn, &ServerConnection::connectionDown, m_staleWatch.get(), &StaleDataWatch::connectionDown);
    connect(conn, &ServerConnection::versionRefused, m_staleWatch.get(), &StaleDataWatch::versionRefused);
    connect(conn, &ServerConnection::connectionUp, m_staleWatch.get(), &StaleDataWatch::versionAccepted);
    connect(conn, &ServerConnection::serverSettingsSettled, this, &TfrmTeskShowMain::ApplyServerSettings);
    connect(m_staleWatch.get(), &StaleDataWatch::bannerChanged, PaintBox1, &CallBoardWidget::setBannerText);
    connect(m_nightMode.get(), &NightMode::nightChanged, this, [this] {
        PaintBox1->setBrightness(m_nightMode->brightness());
        m_speech->setVolume(m_nightMode->volume());
    });
    connect(conn, &ServerConnection::windowRepaintRequested, this, [this] {
        update();
        BitBtn1->update();
        Button7->update();
    });
    connect(conn, &ServerConnection::closeProgramRequested, this, [this] {
        CloseNow = true;
        close();
    });
    connect(conn, &ServerConnection::boardSettingsReloaded, this, [this](const BoardSettings& settings) {
        board = settings;
        PaintBox1->setBoardSettings(board);
    });
    if (m_update) {
        connect(m_update.get(), &UpdateClient::transferProgressChanged, this, [this, conn](const QString& text) {
            Label1->setText(text.isEmpty() ? conn->statusText() : text);
            m_tray->setToolTipDetail(text);
        });
    }
    if (m_power) {
        connect(m_power.get(), &PowerEvents::suspending, m_suspendResume.get(), &SuspendResume::Suspend);
        connect(m_power.get(), &PowerEvents::resumed, m_suspendResume.get(), &SuspendResume::Resume);
    }
    connect(conn, &ServerConnection::speechSettingsReloaded, this,
            [this](const SpeechSettings& settings) { StartSpeech(*m_speech, settings); });
}

TfrmTeskShowMain::~TfrmTeskShowMain()
{
    // The timers must not fire into a half-destroyed window.
    MinimizeTimer.stop();
    SayTimer.stop();
    if (m_connection)
        m_connection->StopTimers();
}

void TfrmTeskShowMain::buildLayout()
{
    PaintBox1 = new CallBoardWidget(
        m_model.CallList, m_messages,
        [this](const QString& frame) {
            // Confirmations go out on the main connection when it is up;
            // nothing is queued, and the board tells the user otherwise.
            return m_connection->SendText(frame);
        },
        [this] { return ToDateTimeValue(m_services.wallClock()); }, this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    m_controls = BuildMainWindowLayout(*this, PaintBox1, DesignWidth, DesignHeight);
    BitBtn1 = m_controls.BitBtn1;
    Button7 = m_controls.Button7;
    Label1 = m_controls.Label1;
    shServerConnected = m_controls.shServerConnected;
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmTeskShowMain::BitBtn1Click);
    connect(Button7, &QPushButton::clicked, this, &TfrmTeskShowMain::Button7Click);

    // F10 anywhere in the window acts as the settings button.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &TfrmTeskShowMain::BitBtn1Click);

    m_tray = new MainTray(*this, m_messages, m_services.trayAvailable, m_services.productVersion);
    TrayIcon1 = m_tray->icon();
    PopupMenu2 = m_tray->menu();
    connect(m_tray, &MainTray::settingsRequested, this, &TfrmTeskShowMain::BitBtn1Click);
    connect(m_tray, &MainTray::exitRequested, this, &TfrmTeskShowMain::Avsluta1Click);
    connect(m_tray, &MainTray::iconActivated, this, &TfrmTeskShowMain::TrayIcon1DblClick);

    MinimizeTimer.setInterval(1000);
    connect(&MinimizeTimer, &QTimer::timeout, this, &TfrmTeskShowMain::MinimizeTimerTimer);
}

void TfrmTeskShowMain::FormCreate()
{
    m_model.kliniknamn.clear();
    m_identity.ClientType = TTESKClientType::ctShow;
    setWindowTitle(MainTray::Caption + QStringLiteral("  version: ") + m_services.productVersion);

    try {
        paths = m_services.initInstallationPaths();
    } catch (const std::exception& e) {
        // Without a working folder the program still shows calls; settings
        // then live under the empty sub-key.
        m_messages.ShowInfoMessage(ExceptionText(e));
    }
    if (!paths.SettingsSubKey.isEmpty())
        m_settings.setSettingsSubKey(paths.SettingsSubKey);

    // The board reports a picture that cannot be read itself; start-up goes on.
    PaintBox1->setCurrentPath(paths.CurrentPath);
    PaintBox1->LoadFirstBackground();

    board = ReadStartBoardSettings(m_settings);
    SetUpSayTimer(SayTimer, m_settings);
    PaintBox1->setBackgroundRotation(
        m_settings.ReadInt(QStringLiteral("TESK"), QStringLiteral("ChangeBackgroundTimer"), 3),
        m_settings.ReadBool(QStringLiteral("TESK"), QStringLiteral("ChangeBackground"), true));

    // A NAME, SERVERNAME or SERVERPORT that cannot be sent whole is not
    // taken, and changes nothing that is stored.
    StartParameters::Read(m_identity).Apply(m_identity, m_settings);
    PaintBox1->setBoardSettings(board);
    applyWallSettings();

    ApplyScreenSaverSetting();
    m_tray->show();
}

bool TfrmTeskShowMain::registerauto() const
{
    return m_connection->registerauto();
}

QString TfrmTeskShowMain::paramcalllista() const
{
    return m_connection->paramcalllista();
}

void TfrmTeskShowMain::setVisible(bool visible)
{
    // The saved size and position apply each time the window is shown, before
    // it appears.
    if (visible && !isVisible())
        FormShow();
    QWidget::setVisible(visible);
    if (visible && !m_activated) {
        // A desktop may refuse to activate a window that appears on its own
        // (focus stealing prevention); being shown counts as the first
        // activation then, so the connection starts either way.
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    }
}

void TfrmTeskShowMain::FormShow()
{
    RestoreWindowPlacement(*this, m_settings);
}

void TfrmTeskShowMain::FormActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    StartSpeech(*m_speech, ReadSpeechSettings(m_settings));
    m_connection->Start();
}

void TfrmTeskShowMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    if (event->type() == QEvent::WindowStateChange)
        FormResize();
}

void TfrmTeskShowMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TfrmTeskShowMain::FormResize()
{
    const bool bars = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    m_controls.topBar->setVisible(bars);
    m_controls.rightBar->setVisible(bars);
    m_controls.statusBar->setVisible(bars);
}

void TfrmTeskShowMain::BitBtn1Click()
{
    if (!m_systemRegister->isVisible()) {
        m_systemRegister->SetTabs(SysRegPage::tsServersettings);
        m_systemRegister->ShowModalUnlessVisible();
    }
}

void TfrmTeskShowMain::Button7Click()
{
    close();
}

void TfrmTeskShowMain::Avsluta1Click()
{
    m_connection->StopTimers();
    CloseNow = true;
    close();
}

void TfrmTeskShowMain::QueryEndSession()
{
    // The log-off may still be cancelled: only let a close through.
    CloseNow = true;
}

void TfrmTeskShowMain::SessionEndCancelled()
{
    // Left set, the next "Stäng" would end the display instead of hiding it.
    if (!m_ended)
        CloseNow = false;
}

void TfrmTeskShowMain::EndSession()
{
    CloseNow = true;
    close();
}

void TfrmTeskShowMain::closeEvent(QCloseEvent* event)
{
    if (!CloseNow) {
        // Closing only hides: the display keeps running in the tray.
        event->ignore();
        hide();
        return;
    }
    if (!m_ended)
        FormClose();
    event->accept();
}

void TfrmTeskShowMain::FormClose()
{
    m_ended = true;
    MinimizeTimer.stop();
    PaintBox1->setBackgroundRotation(0, false);
    SayTimer.stop();
    m_connection->StopTimers();
    m_connection->CloseConnection();
    // Closing ran the loss handling, which may have started a countdown.
    m_connection->StopTimers();

    // With the connection closed this goes to the local stores only.
    StoreWindowPlacement(*this, m_settings);
    m_screenSaver->Release();
    m_tray->hide();
    Q_EMIT programEnded();
}

void TfrmTeskShowMain::MinimizeTimerTimer()
{
    // Changing the window under an open modal dialog would pull it away
    // from the user; try again in a second.
    if (m_services.modalDialogOpen())
        return;
    MinimizeTimer.stop();

    const bool wasVisible = isVisible();
    if (!ApplyShowMode(*this, m_settings.ReadInt(QStringLiteral("TESK"), QStringLiteral("Visibility"), 1)))
        return;
    // Changing the frame hides a window; give back what it was.
    if (wasVisible && !isVisible())
        QWidget::setVisible(true);
    FormResize();
    update();
}

void TfrmTeskShowMain::TrayIcon1DblClick()
{
    if (m_ownAnnouncer)
        m_ownAnnouncer->TrayIcon1DblClick();
    else
        RestoreFromTray();
}

void TfrmTeskShowMain::RestoreFromTray()
{
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    BringToFront(windowHandle());
}

void TfrmTeskShowMain::ActivateFromOtherInstance()
{
    // Restore when minimised, otherwise raise; a window hidden in the tray
    // comes back as well, since nothing else would show the user anything.
    RestoreFromTray();
}

void TfrmTeskShowMain::ShowTrayBalloon(const QString& text)
{
    m_tray->ShowBalloon(text);
}

void TfrmTeskShowMain::ApplyScreenSaverSetting()
{
    m_screenSaver->Apply();
}

void TfrmTeskShowMain::ApplyServerSettings()
{
    ApplyScreenSaverSetting();
    applyWallSettings();
}

bool TfrmTeskShowMain::isScreenSaverPrevented() const
{
    return m_screenSaver->isPrevented();
}

void TfrmTeskShowMain::applyWallSettings()
{
    const WallSettings wall = ReadWallSettings(m_settings);
    PaintBox1->setWallSettings(wall);
    m_nightMode->setSettings(wall);
}

} // namespace tesk
