#include "display/MainTray.h"

#include "common/UserMessages.h"
#include "display/AppIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace tesk {

MainTray::MainTray(QWidget& window, UserMessages& messages, std::function<bool()> trayAvailable,
                   const QString& productVersion)
    : QObject(&window)
    , m_window(window)
    , m_messages(messages)
    , m_trayAvailable(std::move(trayAvailable))
{
    if (!m_trayAvailable)
        m_trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    m_icon = new QSystemTrayIcon(AppIcon(), this);
    m_icon->setToolTip(Caption);
    m_menu = new QMenu(&window);
    m_icon->setContextMenu(m_menu);
    m_menu->addAction(QStringLiteral("Version: ") + productVersion);
    connect(m_menu->addAction(QStringLiteral("Inst\u00E4llningar...")), &QAction::triggered, this,
            &MainTray::settingsRequested);
    connect(m_menu->addAction(QStringLiteral("Avsluta")), &QAction::triggered, this, &MainTray::exitRequested);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A status-notifier tray (most Linux panels) reports a click as
        // Trigger and never a double-click.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            Q_EMIT iconActivated();
    });
}

void MainTray::show()
{
    // Shown whether or not a tray exists yet: a display started at login
    // before its panel gets the icon, its menu and its balloons as soon as
    // the tray appears (Qt adds it then).
    m_icon->show();
}

void MainTray::hide()
{
    m_icon->hide();
}

void MainTray::ShowBalloon(const QString& text)
{
    if (m_trayAvailable() && QSystemTrayIcon::supportsMessages()) {
        QString shown = text;
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        m_icon->showMessage(BalloonTitle, shown, QSystemTrayIcon::Information);
        return;
    }
    m_messages.ShowBalloon(BalloonTitle, text, BalloonTarget::at(&m_window), 5000, BalloonInfo);
}

void MainTray::setToolTipDetail(const QString& detail)
{
    m_icon->setToolTip(detail.isEmpty() ? Caption : Caption + QLatin1Char('\n') + detail);
}

} // namespace tesk
