#pragma once
// The texts of the command line's own errors, in one place.

#include <string>
#include <string_view>
#include <vector>

#include "cli/flag.hpp"
#include "core/error.hpp"

namespace velquarin::cli {

// "invalid argument %q for %q flag: %v"; the value's own error stays inspectable.
core::Error InvalidFlagValue(std::string_view value, const Flag& flag, const core::Error& cause);
// token as given: "--x" or "--x=v" gives "unknown flag: --x"; "-xy" gives
// "unknown shorthand flag: 'x' in -xy".
core::Error UnknownFlag(std::string_view token);
// The flag that ran out of arguments, as given last on the command line:
// "flag needs an argument: --x" or "flag needs an argument: 'x' in -x".
core::Error FlagNeedsArgument(std::string_view token);
// "unknown command %q for %q".
core::Error UnknownCommand(std::string_view name, std::string_view commandPath);
// `required flag(s) "a", "b" not set`, the names in the order given.
core::Error RequiredFlagsNotSet(const std::vector<std::string>& names);

}  // namespace velquarin::cli
