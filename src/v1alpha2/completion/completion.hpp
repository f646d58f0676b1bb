#pragma once
// The command that prints a shell's completion script for the whole tree.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"
#include "core/error.hpp"

namespace velquarin::v1alpha2::completion {

// "completion [bash|zsh|fish]": exactly one argument; it completes to the
// three shell names and never to file names.
std::unique_ptr<cli::Command> NewCompletionCommand();

cli::Completions completionArgs(cli::Command& command, const std::vector<std::string>& args,
                                std::string_view toComplete);

// Writes the script of the shell args[0] names for the root of command's
// tree to the process's standard output; any other word writes nothing.
core::Status CreateCompletion(cli::Command& command, const std::vector<std::string>& args);

}  // namespace velquarin::v1alpha2::completion
