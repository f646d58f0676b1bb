/*
 * Clears a stream in two steps: a clear token from the control plane, then the clear itself on the
 * data plane, carrying that token. The `clear <id>` subcommand sets this up with clients for both
 * planes and takes the id from the parsed argument or resource file.
 */
#include "v1alpha2/stream/clear.hpp"

#include <fmt/format.h>

#include "appconfig/flags.hpp"
#include "cli/must_write.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "v1alpha2/stream/target.hpp"

namespace velquarin::v1alpha2::stream {

namespace api = service::v1alpha2::stream;

core::Status ClearStream(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                         const appconfig::ClientPtr& dataPlane, const std::string& id) {
  // The data-plane Clear needs the grant, so the control-plane call must come first. A failure at
  // either step returns before any output is written.
  auto grant = api::ControlPlaneClient{controlPlane}.GetClearToken(id);
  if (!grant) return core::Fail(grant.error());
  if (auto cleared = api::DataPlaneClient{dataPlane}.Clear(id, *grant); !cleared) return cleared;
  out << fmt::format("Cleared stream {}\n", id);
  return cli::MustWrite(out);
}

std::unique_ptr<cli::Command> NewClearCommand(ClearImpl action, const Factories& factories) {
  auto command = NewSubcommand("clear <id>", "Clear a stream");
  auto state = AcceptExistingStream(*command, factories.Fs());
  AddOverrideFlags(*command);
  appconfig::AddDataPlaneBaseUrlFlag(*command);
  // Clients::BothPlanes makes the run context carry both ControlPlane and DataPlane. The id is
  // read from the shared state only at run time, after argument parsing has filled Record.
  command->RunE = NewRunFunc(factories, Clients::BothPlanes,
                             [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
                               return action(cmd.OutOrStdout(), run.ControlPlane, run.DataPlane, state->Record.Id);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::stream
