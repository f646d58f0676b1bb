#pragma once
// Repeatable <name>=<value> flags over a map the command owns, and the
// set/delete pair over an update map (a present value sets the entry, an
// absent one deletes it). Every occurrence acts at once, in command-line
// order. The maps are held by reference: they must outlive the flags.

#include <map>
#include <optional>
#include <string>

#include "cli/flag.hpp"
#include "command/cobra_flags/flag_support.hpp"
#include "core/error.hpp"

namespace velquarin::command::cobra_flags {

using StringMap = std::map<std::string, std::string>;
using StringUpdateMap = std::map<std::string, std::optional<std::string>>;

// name=value sets map[name] = value, untrimmed; a later name replaces an earlier one.
class StringToStringFlagValue final : public FlagValueBase {
 public:
  explicit StringToStringFlagValue(StringMap& data) : data_(data) {}
  core::Status Set(const std::string& text) override;
  // "name=value" texts in byte order, joined by ",".
  [[nodiscard]] std::string String() const override;
  [[nodiscard]] std::string Type() const override { return "stringToString"; }

 private:
  StringMap& data_;
};

// name=value sets the entry in the update map.
class SetStringToStringUpdateFlagValue final : public FlagValueBase {
 public:
  explicit SetStringToStringUpdateFlagValue(StringUpdateMap& data) : data_(data) {}
  core::Status Set(const std::string& text) override;
  // The entries being set, as "name=value" texts in byte order, joined by ",".
  [[nodiscard]] std::string String() const override;
  [[nodiscard]] std::string Type() const override { return "stringToString"; }

 private:
  StringUpdateMap& data_;
};

// name marks the entry of the update map for deletion; any text is a name.
class DeleteStringToStringUpdateFlagValue final : public FlagValueBase {
 public:
  explicit DeleteStringToStringUpdateFlagValue(StringUpdateMap& data) : data_(data) {}
  core::Status Set(const std::string& text) override;
  // The names being deleted, in byte order, joined by ",".
  [[nodiscard]] std::string String() const override;
  [[nodiscard]] std::string Type() const override { return "stringArray"; }

 private:
  StringUpdateMap& data_;
};

struct StringToStringOpts {
  std::string Name;
  std::string Usage;
};

struct StringToStringUpdateOpts {
  std::string SetName;
  std::string SetUsage;
  std::string DeleteName;
  std::string DeleteUsage;
};

cli::FlagPtr NewStringToStringFlag(StringMap& data, const StringToStringOpts& opts);
// A flag set named "StringToStringUpdate" holding the set flag, then the
// delete flag, both over data; add the whole set to the command's flags.
cli::FlagSet NewStringToStringUpdateFlags(StringUpdateMap& data, const StringToStringUpdateOpts& opts);

// --prop of create commands and scan.
cli::FlagPtr NewCreatePropertiesFlag(StringMap& properties);
// --prop and --delete-prop of update commands.
cli::FlagSet NewUpdatePropertiesFlags(StringUpdateMap& properties);
// --opt of scan and apply.
cli::FlagPtr NewOptionsFlag(StringMap& options);
// --start-position-type of pipeline activation and SQL preview.
cli::FlagPtr NewStartPositionTypesFlag(StringMap& types);
// --start-position of pipeline activation and SQL preview.
cli::FlagPtr NewStartPositionValuesFlag(StringMap& values);

}  // namespace velquarin::command::cobra_flags
