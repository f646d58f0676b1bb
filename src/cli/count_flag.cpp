/*
 * Registers --count on the command's own flags, not on its persistent ones.
 */
#include "cli/count_flag.hpp"

namespace velquarin::cli {

std::int64_t& AddCountFlag(Command& command) {
  return command.Flags().Int("count", "c", 0, "number of results to display");
}

}  // namespace velquarin::cli
