#pragma once

#include <QString>
#include <QtGlobal>

namespace tesk {

// Ending a process that this program started detached, known by its id.
// An id is reused once its process is gone, so each call first checks that
// the id still belongs to `program` (where the system can tell) and leaves
// any other process alone.

// Whether the process runs (a process that has ended but not yet been
// reaped counts as ended).
bool IsProcessRunning(qint64 pid, const QString& program);
// Asks it to end (SIGTERM; on Windows there is no asking: it is ended).
bool TerminateProcess(qint64 pid, const QString& program);
// Ends it without asking.
bool KillProcess(qint64 pid, const QString& program);

} // namespace tesk
