#include "command/must_write.hpp"

#include "cli/output.hpp"

namespace velquarin::command {

core::Status MustWrite(std::ostream& out) {
  auto flushed = cli::FlushChecked(out);
  if (flushed) return core::Ok();
  return core::Fail(core::Error::Of(cli::OutputLost{}, flushed.error().message()));
}

}  // namespace velquarin::command
