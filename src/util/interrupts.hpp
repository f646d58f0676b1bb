#pragma once
// What an interrupt, termination or hangup does to the process. Until a
// command has taken an interrupt or termination as its cue to stop (the SQL
// preview does), each has its usual effect: the process ends by the signal,
// after removing the files made ready for a write that a stop would otherwise
// leave behind (core::RemovedOnStop). After that, later interrupts and
// terminations do nothing for the rest of the process, so that a second Ctrl-C
// cannot cut short the orderly end the first one started; a hangup, which no
// command takes as a cue, still ends it. The frame installs the handlers once;
// a command that routes the signals elsewhere for a while puts them back.

#include "core/error.hpp"

namespace velquarin::util {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP. Call once, from the frame.
core::Status InstallInterruptHandlers();

// From now on an interrupt or termination that reaches those handlers is
// ignored. Safe to call from any thread.
void SpendInterrupts();

}  // namespace velquarin::util
