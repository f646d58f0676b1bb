#pragma once
// User output whose failed write ends the run at once: plain-text output,
// fixed confirmations, progress lines and the login dialogue.

#include <iosfwd>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::cli {

// Call right after writing to out: flushes it. A failed write gives an error
// marked as lost user output (cli::OutputLost), which the caller returns at
// once; the entry point reports it on standard error alone and exits with
// status 1.
[[nodiscard]] core::Status MustWrite(std::ostream& out);
// Writes text to out and flushes it (cli::WriteChecked), with the same error.
[[nodiscard]] core::Status MustWrite(std::ostream& out, std::string_view text);

}  // namespace velquarin::cli
