#pragma once
// The --output/-o flag: switches a command's current format to the one
// registered under the name given. A command sets its current format to its
// plain layout, then adds
//   NewOutputFormatFlag(current, {AcceptPlain(plain), AcceptJSON(), AcceptYAML()})
// to its flags; without the flag the plain layout stays.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "cli/flag.hpp"
#include "cli/value.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"

namespace velquarin::formats {

inline const core::Error ErrInvalidFormat = core::Error::Sentinel("invalid output format");

class OutputFormatFlagValue final : public cli::FlagValue {
 public:
  // formatter: the command's current-format variable, which must outlive the flag.
  explicit OutputFormatFlagValue(OutputFormatPtr& formatter) : formatter(&formatter) {}

  // Chooses the format registered under exactly this name; an unknown name is
  // ErrInvalidFormat and changes nothing.
  core::Status Set(const std::string& name) override;
  // The name last chosen, "" until the flag is given.
  [[nodiscard]] std::string String() const override { return formatterName; }
  [[nodiscard]] std::string Type() const override { return "string"; }

  // Registers format under name, replacing an earlier one of that name.
  void Register(const std::string& name, OutputFormatPtr format);
  // The registered names in ascending order.
  [[nodiscard]] std::vector<std::string> Names() const;

 private:
  std::string formatterName;
  OutputFormatPtr* formatter;
  std::map<std::string, OutputFormatPtr> formatsByName;
};

using OutputFormatFlagOption = std::function<void(OutputFormatFlagValue&)>;

// Registers format under "plain".
OutputFormatFlagOption AcceptPlain(OutputFormatPtr format);
// Registers a JSONFormat under "json".
OutputFormatFlagOption AcceptJSON();
// Registers a new YAMLFormat under "yaml"; its document count is this flag's own.
OutputFormatFlagOption AcceptYAML();

// The flag "output", shorthand "o", without a default text, whose usage names
// the registered formats: "output format (one of json|plain|yaml)". The
// options run in the given order.
cli::FlagPtr NewOutputFormatFlag(OutputFormatPtr& formatter, const std::vector<OutputFormatFlagOption>& options);

// Starts current at the command's plain format and adds the output flag
// choosing among json, yaml (a YAML format of this command's own) and plain.
// current must live as long as the command.
void AddOutputFlag(cli::Command& command, OutputFormatPtr& current, OutputFormatPtr plain);

}  // namespace velquarin::formats
