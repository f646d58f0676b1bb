#pragma once
// What a secret subcommand keeps for one run: the record its flags, argument
// and resource file fill, and its current output format.

#include <memory>

#include "cli/command.hpp"
#include "formats/output_format.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha2::secret {

template <class Record>
struct Target {
  Record Request;
  formats::OutputFormatPtr Format;
};

// Adds --file and installs the check that takes the id from the first
// argument or the resource file into the record's Id. The state lives as long
// as the command.
template <class Record>
std::shared_ptr<Target<Record>> AcceptExisting(cli::Command& command, util::fs::FileSystemPtr fs);

}  // namespace velquarin::v1alpha2::secret

#include "v1alpha2/cobra_flags/resource_file.hpp"

namespace velquarin::v1alpha2::secret {

template <class Record>
std::shared_ptr<Target<Record>> AcceptExisting(cli::Command& command, util::fs::FileSystemPtr fs) {
  auto state = std::make_shared<Target<Record>>();
  command.Args = cobra_flags::AcceptExistingResource(command, std::move(fs), state->Request,
                                                     [state](const std::string& id) { state->Request.Id = id; });
  return state;
}

}  // namespace velquarin::v1alpha2::secret
