/*
 * Per-run state for a subcommand that acts on an existing connection.
 */
#include "v1alpha2/connection/target.hpp"

#include "v1alpha2/cobra_flags/resource_file.hpp"

namespace velquarin::v1alpha2::connection {

std::shared_ptr<ExistingConnection> AcceptExistingConnection(cli::Command& command, util::fs::FileSystemPtr fs) {
  auto state = std::make_shared<ExistingConnection>();
  // The callback holds its own reference to the state, so the accepted id still reaches Record.Id
  // after this function returns.
  command.Args = cobra_flags::AcceptExistingResource(command, std::move(fs), state->Record,
                                                     [state](const std::string& id) { state->Record.Id = id; });
  return state;
}

}  // namespace velquarin::v1alpha2::connection
