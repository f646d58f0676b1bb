/*
 * Builds the error messages for bad command lines: invalid flag values, unknown flags and
 * commands, missing flag arguments and unset required flags.
 */
#include "cli/parse_errors.hpp"

#include <fmt/format.h>

#include "core/gotext.hpp"

namespace velquarin::cli {

core::Error InvalidFlagValue(std::string_view value, const Flag& flag, const core::Error& cause) {
  // The new message wraps the cause's own message. For the value "x" on a count flag it reads:
  // invalid argument "x" for "-c, --count" flag: followed by the cause.
  return cause.Rephrase(fmt::format("invalid argument {} for {} flag: {}", core::Quote(value),
                                    core::Quote(flag.DisplayName()), cause.message()));
}

core::Error UnknownFlag(std::string_view token) {
  if (token.starts_with("--")) {
    // The name is cut at "=", so "--colour=red" gives "unknown flag: --colour".
    return core::Error(fmt::format("unknown flag: {}", token.substr(0, token.find('='))));
  }
  const std::string_view shorthands = token.substr(1);
  // Only the first letter is named: "-xyz" gives "unknown shorthand flag: 'x' in -xyz".
  return core::Error(fmt::format("unknown shorthand flag: '{}' in -{}", shorthands.substr(0, 1), shorthands));
}

core::Error FlagNeedsArgument(std::string_view token) {
  if (token.starts_with("--")) return core::Error(fmt::format("flag needs an argument: {}", token));
  // Takes the token's last character, so "-abn" gives "'n' in -n"; an empty token yields an empty
  // letter.
  const std::string_view letter = token.empty() ? token : token.substr(token.size() - 1);
  return core::Error(fmt::format("flag needs an argument: '{}' in -{}", letter, letter));
}

core::Error UnknownCommand(std::string_view name, std::string_view commandPath) {
  return core::Error(fmt::format("unknown command {} for {}", core::Quote(name), core::Quote(commandPath)));
}

core::Error RequiredFlagsNotSet(const std::vector<std::string>& names) {
  // The names ["a", "b"] give: required flag(s) "a", "b" not set.
  return core::Error(fmt::format("required flag(s) \"{}\" not set", fmt::join(names, "\", \"")));
}

}  // namespace velquarin::cli
