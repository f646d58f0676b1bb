#pragma once
// The one shape of the legacy API's commands: a command object (Run, and
// AcceptConfig, which builds the control-plane client and reads the flags
// given and the positional arguments back from the run's configuration)
// behind a subcommand with the override flags and, where it prints a record,
// the output flag. Flags that fill lists and maps are bound to the object and
// filled while the command line is parsed; every other flag is read back as
// the text it was given ("" when not given, so declared defaults are never read).

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "appconfig/clients.hpp"
#include "appconfig/config.hpp"
#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "command/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha1 {

inline constexpr std::int64_t kDefaultListSize = 50;

// A subcommand whose action runs object (command::BindCommandRunner over the
// configuration file on fs in env, --profile, then --account and
// --base-url), with the override flags added.
std::unique_ptr<cli::Command> NewObjectCommand(std::string use, std::vector<std::string> aliases, std::string shortHelp,
                                               std::shared_ptr<command::Command> object, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env);

// Marks the flags as required. A flag that is not defined is an error
// ("unable to mark flag NAME as required: cause") that ends the building of
// the command tree.
core::Status MarkFlagsRequired(cli::Command& command, std::initializer_list<const char*> names);

// The control-plane client of the run's configuration, into `client`.
core::Status BuildClient(appconfig::Config& config, appconfig::ClientPtr& client);

// BuildClient, then the one positional argument (OneArg) into `id`.
core::Status ClientAndId(appconfig::Config& config, appconfig::ClientPtr& client, std::string& id);

// The text the flag was given on the command line, "" when it was not given.
std::string FlagText(const appconfig::Config& config, const std::string& name);

// The one positional argument, else command::ErrWrongNumberOfArgs.
core::Result<std::string> OneArg(const appconfig::Config& config);

// --size when given, else kDefaultListSize; any value, zero and negative
// ones included, is sent as it is.
core::Result<std::int64_t> ListSize(const appconfig::Config& config);

}  // namespace velquarin::v1alpha1
