#pragma once
// Checks of a command's positional arguments, run after its flags are parsed
// and before it runs.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace velquarin::cli {

class Command;

using PositionalArgs = std::function<core::Status(const Command& command, const std::vector<std::string>& args)>;

// Any number.
PositionalArgs ArbitraryArgs();
// None: "unknown command %q for %q".
PositionalArgs NoArgs();
// Exactly n: "accepts %d arg(s), received %d".
PositionalArgs ExactArgs(std::size_t n);
// At least n: "requires at least %d arg(s), only received %d".
PositionalArgs MinimumNArgs(std::size_t n);
// At most n: "accepts at most %d arg(s), received %d".
PositionalArgs MaximumNArgs(std::size_t n);
// From min to max: "accepts between %d and %d arg(s), received %d".
PositionalArgs RangeArgs(std::size_t min, std::size_t max);

}  // namespace velquarin::cli
