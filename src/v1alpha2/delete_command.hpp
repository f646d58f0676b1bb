#pragma once
// The delete subcommand every resource kind has: "delete <id>" (alias rm),
// the id from the argument or the resource file, the override flags, then
// the action on the control plane.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "v1alpha2/skeleton.hpp"
#include "v1alpha2/target.hpp"

namespace velquarin::v1alpha2 {

using DeleteAction =
    std::function<core::Status(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id)>;

// "Delete a <noun>"; Record is the kind a resource file names.
template <class Record>
std::unique_ptr<cli::Command> NewDeleteSubcommand(const std::string& noun, DeleteAction action,
                                                  const Factories& factories) {
  auto command = NewSubcommand("delete <id>", "Delete a " + noun, {"rm"});
  auto state = AcceptExisting<Record>(*command, factories.Fs());
  AddOverrideFlags(*command);
  command->RunE = NewRunFunc(factories, Clients::ControlPlane,
                             [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
                               return action(cmd.OutOrStdout(), run.ControlPlane, state->Record.Id);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2
