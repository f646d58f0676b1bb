/*
 * Runs a deletion callback and, only if it succeeds, prints a confirmation naming the noun and id,
 * then checks that write.
 */
#include "command/delete.hpp"

#include <fmt/format.h>

#include "cli/must_write.hpp"

namespace velquarin::command {

core::Status DeleteAndConfirm(std::ostream& out, std::string_view noun, const std::string& id,
                              const std::function<core::Status()>& remove) {
  if (auto removed = remove(); !removed) return removed;
  out << fmt::format("Deleted {} {}\n", noun, id);
  return cli::MustWrite(out);
}

}  // namespace velquarin::command
