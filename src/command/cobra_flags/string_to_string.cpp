/*
 * Parses repeated name=value flag occurrences into maps the caller owns, and prints them back
 * sorted. The plain flag writes straight into a StringMap. The set/delete pair shares one
 * StringUpdateMap: set stores a value and delete stores nullopt, so the last occurrence of a name
 * wins whichever flag it came from. The New*Flag helpers wrap these values as command-line flags
 * with fixed names and usage texts.
 */
#include "command/cobra_flags/string_to_string.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include <fmt/format.h>

namespace velquarin::command::cobra_flags {
namespace {

// Sorted as whole texts, so "a-b=2" comes before "a=1".
std::string JoinSorted(std::vector<std::string> texts) {
  // The map's own order would put "a" before "a-b"; sorting the joined texts compares the byte
  // after the name with '=' instead, which gives the order shown.
  std::sort(texts.begin(), texts.end());
  // An empty vector joins to an empty string.
  return fmt::format("{}", fmt::join(texts, ","));
}

}  // namespace

core::Status StringToStringFlagValue::Set(const std::string& text) {
  // A text SplitAtFirstEquals cannot split fails with the usage message and leaves the map
  // unchanged.
  const auto parts = SplitAtFirstEquals(text);
  if (!parts) return core::Failf("invalid flag value `{}` - should be <name>=<value>", text);
  // Both parts are copied into new strings, and an earlier value for the same name is replaced.
  data_.insert_or_assign(std::string(parts->first), std::string(parts->second));
  return core::Ok();
}

std::string StringToStringFlagValue::String() const {
  std::vector<std::string> texts;
  // Map iteration is by name; JoinSorted then reorders the results by their whole text.
  for (const auto& [name, value] : data_) texts.push_back(name + "=" + value);
  return JoinSorted(std::move(texts));
}

core::Status SetStringToStringUpdateFlagValue::Set(const std::string& text) {
  const auto parts = SplitAtFirstEquals(text);
  if (!parts) return core::Failf("invalid flag value `{}` - should be name=value", text);
  // The delete flag writes this same map, so this also cancels an earlier delete of the same name.
  data_.insert_or_assign(std::string(parts->first), std::string(parts->second));
  return core::Ok();
}

std::string SetStringToStringUpdateFlagValue::String() const {
  std::vector<std::string> texts;
  for (const auto& [name, value] : data_) {
    // Entries holding nullopt were marked by the delete flag, and only its String reports them.
    if (value) texts.push_back(name + "=" + *value);
  }
  return JoinSorted(std::move(texts));
}

core::Status DeleteStringToStringUpdateFlagValue::Set(const std::string& text) {
  // No parsing happens: the whole text, even if empty or containing '=', becomes the name, and
  // nullopt cancels an earlier set of that name.
  data_.insert_or_assign(text, std::nullopt);
  return core::Ok();
}

std::string DeleteStringToStringUpdateFlagValue::String() const {
  std::vector<std::string> names;
  for (const auto& [name, value] : data_) {
    if (!value) names.push_back(name);
  }
  return JoinSorted(std::move(names));
}

cli::FlagPtr NewStringToStringFlag(StringMap& data, const StringToStringOpts& opts) {
  return NewFlag(std::make_shared<StringToStringFlagValue>(data), opts.Name, "", opts.Usage);
}

cli::FlagSet NewStringToStringUpdateFlags(StringUpdateMap& data, const StringToStringUpdateOpts& opts) {
  cli::FlagSet set("StringToStringUpdate");
  // Both values point at the same map, so a set and a delete of one name resolve by command-line
  // order.
  set.Var(std::make_shared<SetStringToStringUpdateFlagValue>(data), opts.SetName, "", opts.SetUsage);
  set.Var(std::make_shared<DeleteStringToStringUpdateFlagValue>(data), opts.DeleteName, "", opts.DeleteUsage);
  return set;
}

cli::FlagPtr NewCreatePropertiesFlag(StringMap& properties) {
  return NewStringToStringFlag(properties, {.Name = "prop", .Usage = "set a property (<key>=<value>)"});
}

cli::FlagSet NewUpdatePropertiesFlags(StringUpdateMap& properties) {
  return NewStringToStringUpdateFlags(properties, {.SetName = "prop",
                                                   .SetUsage = "set a property (<key>=<value>)",
                                                   .DeleteName = "delete-prop",
                                                   .DeleteUsage = "delete a property (<key>)"});
}

cli::FlagPtr NewOptionsFlag(StringMap& options) {
  return NewStringToStringFlag(options, {.Name = "opt", .Usage = "set an option (<key>=<value>)"});
}

cli::FlagPtr NewStartPositionTypesFlag(StringMap& types) {
  return NewStringToStringFlag(types, {.Name = "start-position-type",
                                       .Usage = "set start positions types (<stream name>=<type>, valid types: TAG)"});
}

cli::FlagPtr NewStartPositionValuesFlag(StringMap& values) {
  return NewStringToStringFlag(
      values, {.Name = "start-position",
               .Usage = "set start positions (<stream name>=<value>, valid values: earliest, latest)"});
}

}  // namespace velquarin::command::cobra_flags
