#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tesk {

// The service manager's notification channel (systemd's sd_notify): what a
// Type=notify unit tells systemd about itself, as "NAME=value" lines
// ("READY=1", "STATUS=...", "WATCHDOG=1", "MAINPID=..."). Without a service
// manager (no NOTIFY_SOCKET, a start from a desktop entry or a terminal) and
// on Windows it does nothing.

// Sends the lines; true when the service manager received them.
bool ServiceNotify(const QByteArray& lines);

// The watchdog's limit from WATCHDOG_USEC in microseconds, 0 when there is
// none. WATCHDOG_PID is not looked at: a new build started by an update
// inherits its predecessor's environment and takes over as the unit's main
// process, watchdog included.
qint64 ServiceWatchdogUsec();

} // namespace tesk
