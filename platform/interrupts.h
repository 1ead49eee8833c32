// What an interrupt does to a command-line run: SIGINT, SIGTERM and SIGHUP (on Windows
// Ctrl-C, Ctrl-Break and the closing of the console) end the process after every temporary
// file is removed (RemoveAllTemporaryFiles), with one line on standard error and the exit
// status 128 + the signal's number (130, 143, 129). Files already complete stay as they are.
#pragma once

#include <functional>
#include <string>

namespace zond::platform {

// `line` gives the line for the signal's name ("SIGINT"), its end of line included.
// REQUIRES: called once, before any other thread starts (on POSIX the signals are blocked
// in every thread and taken by one thread of its own).
void EndOnInterrupt(std::function<std::string(const std::string& signal_name)> line);

// Gives the interrupts back for a command that handles them itself (zond mount unmounts): the
// thread that took them ends, and they are unblocked in the calling thread (and so in the
// threads it makes later). Does nothing more when EndOnInterrupt was never called.
void StopEndingOnInterrupt();

}  // namespace zond::platform
