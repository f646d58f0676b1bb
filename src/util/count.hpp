#pragma once
// The --count flag of the preview commands.

#include <cstdint>

#include "command/cli/command.hpp"
#include "core/error.hpp"

namespace velquarin::util {

inline const core::Error ErrCountCannotBeNegative = core::Error::Sentinel("count cannot be negative");

// Adds --count/-c (integer, default 0, "number of results to display") and
// returns the variable it fills.
std::int64_t& AddCountFlag(command::cli::Command& command);

// A count of 0 shows everything available; any other count at most that many.
[[nodiscard]] std::int64_t EffectiveNumberOfResults(std::int64_t count, std::int64_t available);
[[nodiscard]] std::int64_t Min(std::int64_t a, std::int64_t b);

}  // namespace velquarin::util
