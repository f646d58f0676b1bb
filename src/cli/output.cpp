#include "cli/output.hpp"

#include <cerrno>
#include <iostream>

#include <fmt/format.h>

#include "core/os_error.hpp"

namespace velquarin::cli {
namespace {

std::string_view StreamName(const std::ostream& out) {
  if (&out == &std::cout) return "/dev/stdout";
  if (&out == &std::cerr || &out == &std::clog) return "/dev/stderr";
  return "output";
}

}  // namespace

core::Status WriteError(const std::ostream& out, int err) {
  const std::string reason = err != 0 ? core::ErrnoText(err) : std::string("short write");
  return core::Failf("write {}: {}", StreamName(out), reason);
}

core::Status FlushChecked(std::ostream& out) {
  // A stream that is still good fails, if at all, in this flush, which sets
  // errno; one that failed earlier has lost its errno, so none is claimed for it.
  const bool was_good = out.good();
  errno = 0;
  out.flush();
  if (out.good()) return core::Ok();
  return WriteError(out, was_good ? errno : 0);
}

core::Status WriteChecked(std::ostream& out, std::string_view text) {
  // So that a failure names the cause of this write, not a stale errno.
  const bool was_good = out.good();
  errno = 0;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (was_good && !out.good()) return WriteError(out, errno);
  return FlushChecked(out);
}

}  // namespace velquarin::cli
