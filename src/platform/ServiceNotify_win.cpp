#include "platform/ServiceNotify.h"

namespace tesk {

// Windows has no service manager that watches a desktop program.

bool ServiceNotify(const QByteArray&)
{
    return false;
}

qint64 ServiceWatchdogUsec()
{
    return 0;
}

} // namespace tesk
