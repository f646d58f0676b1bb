#pragma once
// The --count flag of the preview commands.

#include <cstdint>

#include "cli/command.hpp"

namespace velquarin::cli {

// Adds --count/-c (integer, default 0, "number of results to display") and
// returns the variable it fills.
std::int64_t& AddCountFlag(Command& command);

}  // namespace velquarin::cli
