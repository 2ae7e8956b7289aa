/*
 * Tells a service manager about the program through ServiceNotify: readiness and the main PID
 * once, the status text whenever it changes, and watchdog pings from a precise timer that runs
 * only when the environment gives a watchdog limit.
 */
#include "common/ServiceSupervision.h"

#include "common/LogCategories.h"
#include "platform/ServiceNotify.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace tesk {

ServiceSupervision::ServiceSupervision(QObject* parent)
    : QObject(parent)
{
    m_watchdog.setTimerType(Qt::PreciseTimer);
    connect(&m_watchdog, &QTimer::timeout, this, &ServiceSupervision::feedWatchdog);
    const qint64 limitUsec = ServiceWatchdogUsec();
    if (limitUsec <= 0)
        return;
    // Twice within each limit, so one late tick does not cost a restart.
    const qint64 intervalMs = std::clamp<qint64>(limitUsec / 2000, 1, std::numeric_limits<int>::max());
    // With a 30 000 000 µs limit the interval is 15 000 ms; the clamp keeps a limit under 2000 µs
    // at 1 ms and a huge one within int.
    m_watchdog.start(int(intervalMs));
}

void ServiceSupervision::ready()
{
    if (m_ready)
        return;
    m_ready = true;
    const QByteArray lines = QByteArrayLiteral("READY=1\nMAINPID=")
        + QByteArray::number(QCoreApplication::applicationPid());
    if (ServiceNotify(lines))
        qCInfo(lcConnection) << "the service manager knows the program is up";
    // This sends a first ping without waiting a whole interval, and it sends nothing when no
    // watchdog timer runs.
    feedWatchdog();
}

void ServiceSupervision::setStatus(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Returns and newlines are already spaces, so the message holds one STATUS line; the same line
    // is not sent twice in a row.
    if (line == m_status)
        return;
    m_status = line;
    ServiceNotify(QByteArrayLiteral("STATUS=") + line.toUtf8());
}

void ServiceSupervision::feedWatchdog()
{
    if (m_watchdog.isActive())
        ServiceNotify(QByteArrayLiteral("WATCHDOG=1"));
}

} // namespace tesk
