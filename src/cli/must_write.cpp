#include "cli/must_write.hpp"

#include "cli/output.hpp"

namespace velquarin::cli {

core::Status MustWrite(std::ostream& out) {
  auto flushed = FlushChecked(out);
  if (flushed) return core::Ok();
  return core::Fail(core::Error::Of(OutputLost{}, flushed.error().message()));
}

}  // namespace velquarin::cli
