#pragma once
// What create and update share: --name and --description, written into the
// request as they are parsed (so that they and --file act in command-line
// order), the request's own validation before the configuration, then the
// action with the request.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "cli/value.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "v1alpha2/skeleton.hpp"
#include "v1alpha2/target.hpp"

namespace velquarin::v1alpha2::secret {

// The flags after --file and the run of a command whose state already holds
// its request (from --file or the id argument).
template <class Request, class Impl>
void InstallRequestCommand(cli::Command& command, const std::shared_ptr<ExistingResource<Request>>& state,
                           formats::OutputFormatPtr plain, Impl action, const Factories& factories) {
  AddOverrideFlags(command);
  AddOutputFlag(command, state->Format, std::move(plain));
  command.Flags().Var(cli::NewStringValue(state->Record.Name), "name", "", "secret name");
  command.Flags().Var(cli::NewStringValue(state->Record.Description), "description", "", "secret description");
  command.RunE = NewRunFunc(
      factories, Clients::ControlPlane,
      [state](const cli::Command&, const std::vector<std::string>&) { return state->Record.Validate(); },
      [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
        return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record);
      });
}

}  // namespace velquarin::v1alpha2::secret
