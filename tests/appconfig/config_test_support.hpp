#pragma once
// A command carrying the override flags, run on a command line so that its
// flags and arguments are what a resource command would see.

#include <sstream>
#include <string>
#include <vector>

#include "appconfig/flags.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"

namespace velquarin::appconfig::testing {

struct ParsedCommand {
  cli::Command command{"test"};
  std::string* data_plane_base_url = nullptr;
  std::ostringstream out, err;

  ParsedCommand() {
    command.Flags().AddFlagSet(OverrideFlagSet());
    data_plane_base_url = &AddDataPlaneBaseUrlFlag(command);
    command.Flags().Bool("force", "", false, "a boolean flag");
    command.SetOut(out);
    command.SetErr(err);
  }

  // Parses args (without the program's name) and runs action on the parsed command.
  core::Status Run(const std::vector<std::string>& args, const std::function<core::Status(cli::Command&)>& action) {
    command.RunE = [&action](cli::Command& c, const std::vector<std::string>&) { return action(c); };
    return command.Execute(args);
  }
};

}  // namespace velquarin::appconfig::testing
