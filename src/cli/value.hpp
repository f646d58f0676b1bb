#pragma once
// What a flag holds. A value parses the text given on the command line (Set),
// renders itself (String, used for help defaults and for the record of the
// flags a run was given) and names its kind (Type, the word help prints after
// the flag's name). Commands implement their own kinds beside the built-in ones.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace velquarin::cli {

class FlagValue {
 public:
  virtual ~FlagValue() = default;
  virtual core::Status Set(const std::string& text) = 0;
  [[nodiscard]] virtual std::string String() const = 0;
  [[nodiscard]] virtual std::string Type() const = 0;
  // Whether help leaves "(default ...)" out for a flag whose default text is
  // defValue. Unless a kind knows better: when String() is "", "0", "false" or "<nil>".
  [[nodiscard]] virtual bool IsZeroDefault(const std::string& defValue) const;
};

using FlagValuePtr = std::shared_ptr<FlagValue>;

// Built-in kinds, each writing into a variable the caller keeps alive.
// text ("string")
FlagValuePtr NewStringValue(std::string& target);
// boolean ("bool"); given without a value it is true
FlagValuePtr NewBoolValue(bool& target);
// integer ("int"), decimal or with a 0x, 0o, 0b or 0 prefix
FlagValuePtr NewIntValue(std::int64_t& target);
// unsigned integer ("uint")
FlagValuePtr NewUintValue(std::uint64_t& target);
// list of texts ("stringArray"): one entry per occurrence; the first
// occurrence replaces the default
FlagValuePtr NewStringArrayValue(std::vector<std::string>& target);
// Comma-separated items, appended occurrence by occurrence.
FlagValuePtr NewStringSliceValue(std::vector<std::string>& target);
// key=value map ("stringToString"): one pair per occurrence (its value may
// hold commas), or a comma-separated list of pairs when the text has more
// than one "="; the first occurrence replaces the default
FlagValuePtr NewStringToStringValue(std::map<std::string, std::string>& target);

}  // namespace velquarin::cli
