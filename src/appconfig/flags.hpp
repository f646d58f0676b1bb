#pragma once
// The flags through which one run overrides the configuration file.

#include <string>

#include "appconfig/command_flags.hpp"
#include "command/cli/command.hpp"
#include "command/cli/flag.hpp"

namespace velquarin::appconfig {

// --conf-file, not yet in any flag set.
command::cli::FlagPtr NewFlagConfFile();
// --conf-file, --account, --base-url and --profile/-p, all text with an empty default.
command::cli::FlagSet OverrideFlagSet();
// Adds --data-plane-base-url to the command's flags and returns its variable.
std::string& AddDataPlaneBaseUrlFlag(command::cli::Command& command);

}  // namespace velquarin::appconfig
