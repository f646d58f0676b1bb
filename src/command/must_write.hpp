#pragma once
// User output whose failed write ends the run at once: plain-text output,
// fixed confirmations, progress lines and the login dialogue.

#include <iosfwd>

namespace velquarin::command {

// Call right after writing to out: flushes it and, when the write failed,
// reports the error on standard error and ends the process with status 1.
void MustWrite(std::ostream& out);

}  // namespace velquarin::command
