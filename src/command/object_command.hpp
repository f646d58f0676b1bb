#pragma once
// A subcommand whose action is a command object bound with the standard
// configuration options: the configuration file on the file system, --profile
// choosing its active profile, then --account and --base-url overriding the
// session profile. Every command of the older API and the current API's
// listings are built on it.

#include <memory>
#include <string>
#include <vector>

#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "command/command.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::command {

// The subcommand with its use line, aliases and short help, object as its
// action (BindCommandRunner) and the override flags.
std::unique_ptr<cli::Command> NewObjectCommand(std::string use, std::vector<std::string> aliases, std::string shortHelp,
                                               std::shared_ptr<Command> object, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env);

}  // namespace velquarin::command
