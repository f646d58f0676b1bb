#pragma once
// What an interrupt or termination does to the process. Until a command has
// taken one as its cue to stop (the SQL preview does), each has its usual
// effect: the process ends by the signal. After that, later ones do nothing
// for the rest of the process, so that a second Ctrl-C cannot cut short the
// orderly end the first one started. The frame installs the handlers once; a
// command that routes the signals elsewhere for a while puts them back.

#include "core/error.hpp"

namespace velquarin::util {

// Installs the handlers for SIGINT and SIGTERM. Call once, from the frame.
core::Status InstallInterruptHandlers();

// From now on an interrupt or termination that reaches those handlers is
// ignored. Safe to call from any thread.
void SpendInterrupts();

}  // namespace velquarin::util
