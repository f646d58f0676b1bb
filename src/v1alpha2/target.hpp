#pragma once
// What a subcommand that acts on a resource keeps for one run: the record its
// flags, argument or resource file fill (for most commands only the id) and
// its current output format.

#include <memory>
#include <string>

#include "cli/command.hpp"
#include "command/cobra_flags/resource_file.hpp"
#include "formats/output_format.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha2 {

template <class T>
struct ExistingResource {
  T Record;
  formats::OutputFormatPtr Format;
};

// Adds --file and installs the check that takes the id from the first
// argument or the resource file. The state lives as long as the command.
template <class T>
std::shared_ptr<ExistingResource<T>> AcceptExisting(cli::Command& command, util::fs::FileSystemPtr fs) {
  auto state = std::make_shared<ExistingResource<T>>();
  command.Args = command::cobra_flags::AcceptExistingResource(
      command, std::move(fs), state->Record, [state](const std::string& id) { state->Record.Id = id; });
  return state;
}

}  // namespace velquarin::v1alpha2
