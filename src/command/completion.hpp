#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/completion.hpp"

namespace velquarin::command {

// Argument completion that offers nothing, not even file names.
cli::Completions DisableFileCompletion(cli::Command& command, const std::vector<std::string>& args,
                                       std::string_view toComplete);

}  // namespace velquarin::command
