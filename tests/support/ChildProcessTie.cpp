#include "ChildProcessTie.h"

#include <QProcess>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace tesk::test {

void EndWithThisProcess(QProcess& process)
{
#ifdef Q_OS_LINUX
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // This process may have ended between the fork and the line above.
        if (::getppid() != parent)
            ::_exit(1);
    });
#else
    (void)process;
#endif
}

} // namespace tesk::test
