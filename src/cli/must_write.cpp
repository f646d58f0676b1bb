/*
 * Wraps the checked write and flush so that any failure is returned as an error marked OutputLost,
 * keeping the original message.
 */
#include "cli/must_write.hpp"

#include "cli/output.hpp"

namespace velquarin::cli {

namespace {

core::Status Lost(core::Status status) {
  if (status) return status;
  return core::Fail(core::Error::Of(OutputLost{}, status.error().message()));
}

}  // namespace

core::Status MustWrite(std::ostream& out) { return Lost(FlushChecked(out)); }

core::Status MustWrite(std::ostream& out, std::string_view text) { return Lost(WriteChecked(out, text)); }

}  // namespace velquarin::cli
