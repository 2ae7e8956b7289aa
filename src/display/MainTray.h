#pragma once

#include "display/announcer/AnnouncerWindow.h"

#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace tesk {

class UserMessages;

// The display's icon in the notification area, always shown: its menu
// ("Version: " + the product version, "Inställningar...", "Avsluta"), its
// tooltip and its balloons. Where the desktop shows no tray (headless, or a
// panel without a status-notifier host), a balloon goes to the program's
// own balloon at the window instead; nothing fails.
class MainTray : public QObject {
    Q_OBJECT
public:
    static inline const QString& BalloonTitle = AnnouncerWindow::BalloonTitle;
    static inline const QString Caption = QStringLiteral("TESK Windows Visningsklient");

    // `trayAvailable`: whether the desktop shows tray icons now.
    MainTray(QWidget& window, UserMessages& messages, std::function<bool()> trayAvailable,
             const QString& productVersion);

    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu; }

    void show();
    void hide();
    void ShowBalloon(const QString& text);
    // A line under the caption in the tooltip (a build's transfer); empty
    // for none.
    void setToolTipDetail(const QString& detail);

Q_SIGNALS:
    void settingsRequested();
    void exitRequested();
    // Double-clicked, or clicked where the tray reports no double-click.
    void iconActivated();

private:
    QWidget& m_window;
    UserMessages& m_messages;
    std::function<bool()> m_trayAvailable;
    QSystemTrayIcon* m_icon = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace tesk
