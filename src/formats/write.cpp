#include "formats/write.hpp"

#include <cerrno>
#include <ostream>

#include "cli/output.hpp"

namespace velquarin::formats {

core::Status WriteChecked(std::ostream& w, std::string_view text) {
  // So that a failure names the cause of this write, not a stale errno. A
  // text larger than the stream's buffer fails in the write itself.
  const bool was_good = w.good();
  errno = 0;
  w.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (was_good && !w.good()) return cli::WriteError(w, errno);
  return cli::FlushChecked(w);
}

}  // namespace velquarin::formats
