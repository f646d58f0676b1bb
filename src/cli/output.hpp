#pragma once
// Writes reach the terminal only when a stream is flushed, and only then
// does a failure show. Where a write must not fail silently, flush and check.

#include <iosfwd>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::cli {

// The cause of an error that ends a run because user output could not be
// written: it is reported on standard error alone, without an "Error:" line
// or usage, since the output it would go to is what failed.
struct OutputLost {};

// Flushes out. A failed write (now or earlier) gives an error such as
// "write /dev/stdout: no space left on device".
core::Status FlushChecked(std::ostream& out);

// The error of a failed write to out, naming errno `err` (0: none known).
core::Status WriteError(const std::ostream& out, int err);

// Writes text to out and flushes it; a failed write names its cause, also
// when the text is larger than the stream's buffer and fails in the write.
core::Status WriteChecked(std::ostream& out, std::string_view text);

}  // namespace velquarin::cli
