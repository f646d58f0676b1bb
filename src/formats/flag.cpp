/*
 * Builds the --output flag around a name-to-format table. Option functions fill the table, the
 * usage text lists its sorted names, and Set copies the chosen format into the command's
 * current-format variable through the stored pointer.
 */
#include "formats/flag.hpp"

#include <memory>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "formats/json.hpp"
#include "formats/yaml.hpp"

namespace velquarin::formats {

core::Status OutputFormatFlagValue::Set(const std::string& name) {
  const auto found = formatsByName.find(name);
  if (found == formatsByName.end()) return core::Fail(ErrInvalidFormat);
  formatterName = name;
  *formatter = found->second;
  return core::Ok();
}

void OutputFormatFlagValue::Register(const std::string& name, OutputFormatPtr format) {
  formatsByName.insert_or_assign(name, std::move(format));
}

std::vector<std::string> OutputFormatFlagValue::Names() const {
  std::vector<std::string> names;
  names.reserve(formatsByName.size());
  for (const auto& [name, format] : formatsByName) names.push_back(name);
  return names;
}

OutputFormatFlagOption AcceptPlain(OutputFormatPtr format) {
  return [format = std::move(format)](OutputFormatFlagValue& value) { value.Register("plain", format); };
}

OutputFormatFlagOption AcceptJSON() {
  return [](OutputFormatFlagValue& value) { value.Register("json", std::make_shared<JSONFormat>()); };
}

OutputFormatFlagOption AcceptYAML() {
  return [](OutputFormatFlagValue& value) { value.Register("yaml", std::make_shared<YAMLFormat>()); };
}

cli::FlagPtr NewOutputFormatFlag(OutputFormatPtr& formatter, const std::vector<OutputFormatFlagOption>& options) {
  auto value = std::make_shared<OutputFormatFlagValue>(formatter);
  for (const OutputFormatFlagOption& option : options) option(*value);
  auto flag = std::make_shared<cli::Flag>();
  flag->Name = "output";
  flag->Shorthand = "o";
  // The usage is built only after every option has run, so it lists every registered name; a name
  // registered twice appears once.
  flag->Usage = fmt::format("output format (one of {})", fmt::join(value->Names(), "|"));
  flag->Value = std::move(value);
  return flag;
}

void AddOutputFlag(cli::Command& command, OutputFormatPtr& current, OutputFormatPtr plain) {
  current = plain;
  // Because names are unique keys, the order of the options only matters when two use the same
  // name, and then the later one wins.
  command.Flags().AddFlag(NewOutputFormatFlag(current, {AcceptJSON(), AcceptYAML(), AcceptPlain(std::move(plain))}));
}

}  // namespace velquarin::formats
