#pragma once

class QProcess;

namespace tesk::test {

// Makes a process that `process` starts end when this process ends, however
// it ends: a test run that is killed leaves no sound server or keeper
// behind. Set before start(). Linux only; elsewhere the child is on its own.
void EndWithThisProcess(QProcess& process);

} // namespace tesk::test
