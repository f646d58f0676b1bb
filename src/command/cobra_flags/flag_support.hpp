#pragma once
// Pieces the flag values of this package share: building a parser flag from a
// value, the "<name>=<value>" split and white-space trimming.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/flag.hpp"
#include "cli/value.hpp"

namespace velquarin::command::cobra_flags {

// The values of this package leave "(default ...)" out of help by the default
// text they had when the flag was built, not by what they hold now.
class FlagValueBase : public cli::FlagValue {
 public:
  [[nodiscard]] bool IsZeroDefault(const std::string& defValue) const override;
};

// A flag over value, its default text being the value's String() now.
cli::FlagPtr NewFlag(cli::FlagValuePtr value, std::string name, std::string shorthand, std::string usage);

// The parts before and after the first "="; nullopt when there is none.
std::optional<std::pair<std::string_view, std::string_view>> SplitAtFirstEquals(std::string_view text);

// text without Unicode white space at either end.
std::string TrimSpace(std::string_view text);

}  // namespace velquarin::command::cobra_flags
