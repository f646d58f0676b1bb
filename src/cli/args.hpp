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
// Exactly n: "accepts %d arg(s), received %d".
PositionalArgs ExactArgs(std::size_t n);

}  // namespace velquarin::cli
