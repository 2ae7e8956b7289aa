#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace tesk {

// What a Type=notify systemd unit learns from the program: READY=1 once the
// main window is shown, STATUS= with the connection's status text, and
// WATCHDOG=1 at half the watchdog's limit. The watchdog is fed by a timer
// on the user-interface thread, so a loop that stops (a hung driver, a
// deadlock, a handler that never returns) stops feeding it and systemd
// restarts the display. Without a service manager it does nothing.
class ServiceSupervision : public QObject {
    Q_OBJECT
public:
    // Reads the watchdog's limit from the environment and starts feeding it.
    explicit ServiceSupervision(QObject* parent = nullptr);

    // Once: the program is up. Also names this process as the unit's main
    // one, which is what a new build started by an update becomes.
    void ready();
    // The status line that systemctl shows; one line.
    void setStatus(const QString& text);

    // 0 when there is no watchdog.
    int watchdogIntervalMs() const { return m_watchdog.isActive() ? m_watchdog.interval() : 0; }

private:
    void feedWatchdog();

    QTimer m_watchdog;
    bool m_ready = false;
    QString m_status;
};

} // namespace tesk
