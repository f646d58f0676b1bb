/*
 * Builds and runs secret get: the id comes from the argument or --file, the configuration and
 * control-plane client are built, then GetSecret fetches the secret and prints it in the --output
 * format, plain by default.
 */
#include "v1alpha2/secret/get.hpp"

#include "sdk/service/v1alpha2/secret/secret.hpp"
#include "v1alpha2/secret/format.hpp"
#include "v1alpha2/target.hpp"

namespace velquarin::v1alpha2::secret {

namespace api = service::v1alpha2::secret;

core::Status GetSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                       const std::string& id) {
  auto found = api::ControlPlaneClient{controlPlane}.Get(id);
  if (!found) return core::Fail(found.error());
  return format.Format(out, *found);
}

std::unique_ptr<cli::Command> NewGetCommand(GetImpl action, const Factories& factories) {
  auto command = NewSubcommand("get <id>", "Get a secret");
  auto state = AcceptExisting<api::Secret>(*command, factories.Fs());
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainSecretGetFormat>());
  // No check is given, so the run goes straight to building the configuration and the client.
  command->RunE = NewRunFunc(factories, Clients::ControlPlane,
                             [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
                               // state->Format is read at run time, after --output has been
                               // parsed.
                               return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record.Id);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::secret
