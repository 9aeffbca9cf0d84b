#pragma once

#include <string>

// The last-resort handler of faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT):
// once per process it writes a text report "crash.dmp" (signal, address,
// backtrace) into the writable folder and a line to standard error, then
// restores the default action and raises the signal again, so the process dies
// by it. The report's path is worked out here, at installation, never in the
// handler.
void installCrashHandler(const std::string &dumpPath);

// What a thrown exception that nothing caught prints before the previous
// terminate handler runs.
void terminateHandler();

// appMain inside the last-resort catch: a std::exception prints its what() and
// "\n" to standard error, anything else "Unknown exception reached.\n"; either
// way the result is 1, so a failure is not reported as success.
int runGuarded(int (*mainRoutine)());
