#pragma once
// The flags through which one run overrides the configuration file.

#include <string>

#include "appconfig/command_flags.hpp"
#include "cli/command.hpp"
#include "cli/flag.hpp"

namespace velquarin::appconfig {

// --conf-file, not yet in any flag set.
cli::FlagPtr NewFlagConfFile();
// --conf-file, --account, --base-url and --profile/-p, all text with an empty default.
cli::FlagSet OverrideFlagSet();
// Adds --data-plane-base-url to the command's flags and returns its variable.
std::string& AddDataPlaneBaseUrlFlag(cli::Command& command);

}  // namespace velquarin::appconfig
