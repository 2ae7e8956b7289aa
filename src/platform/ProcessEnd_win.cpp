/*
 * Checks and ends a process on Windows only while its id still names the expected executable, so
 * an id the system has since given to another program is left alone. OpenOurs opens the process,
 * requires it to be running and its image path to match the program's absolute path
 * case-insensitively, and hands the open handle to the caller, which closes it. TerminateProcess
 * and KillProcess both end the process the same way, with exit code 1.
 */
#include "platform/ProcessEnd.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <iterator>

namespace tesk {

namespace {

// An open handle to the process when the id still names `program`.
HANDLE OpenOurs(qint64 pid, const QString& program, DWORD access)
{
    if (pid <= 0)
        return nullptr;
    // Limited query rights are added to any access asked for, since the exit-code and image-name
    // checks below need them.
    HANDLE process = ::OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return nullptr;
    wchar_t path[MAX_PATH * 4];
    // In: the buffer's length in characters; out: the length of the path written, used to build
    // the string.
    DWORD size = static_cast<DWORD>(std::size(path));
    DWORD exitCode = 0;
    // An exited process can still be opened while handles to it remain; only STILL_ACTIVE counts
    // as running.
    const bool running = ::GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    const bool named = ::QueryFullProcessImageNameW(process, 0, path, &size)
        && QFileInfo(QString::fromWCharArray(path, int(size))).absoluteFilePath().compare(
               QFileInfo(program).absoluteFilePath(), Qt::CaseInsensitive) == 0;
    if (!running || !named) {
        ::CloseHandle(process);
        return nullptr;
    }
    return process;
}

bool End(qint64 pid, const QString& program)
{
    HANDLE process = OpenOurs(pid, program, PROCESS_TERMINATE);
    if (!process)
        return false;
    const bool ended = ::TerminateProcess(process, 1) != 0;
    ::CloseHandle(process);
    return ended;
}

} // namespace

bool IsProcessRunning(qint64 pid, const QString& program)
{
    HANDLE process = OpenOurs(pid, program, 0);
    if (!process)
        return false;
    ::CloseHandle(process);
    return true;
}

bool TerminateProcess(qint64 pid, const QString& program)
{
    return End(pid, program);
}

bool KillProcess(qint64 pid, const QString& program)
{
    return End(pid, program);
}

} // namespace tesk
