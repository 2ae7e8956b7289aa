#include "platform/ServiceNotify.h"

#include <QString>

#ifdef TESK_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace tesk {

bool ServiceNotify(const QByteArray& lines)
{
#ifdef TESK_HAVE_SYSTEMD
    // Keeps NOTIFY_SOCKET in the environment: the watchdog and a new build
    // started by an update use it after this call.
    return sd_notify(0, lines.constData()) > 0;
#else
    Q_UNUSED(lines);
    return false;
#endif
}

qint64 ServiceWatchdogUsec()
{
    bool ok = false;
    const qint64 usec = qEnvironmentVariable("WATCHDOG_USEC").trimmed().toLongLong(&ok);
    return ok && usec > 0 ? usec : 0;
}

} // namespace tesk
