/*
 * Builds and runs secret write, which needs both planes: the control plane issues a write grant
 * for the id, and the data plane receives the value, Base64-encoded, with that grant.
 */
#include "v1alpha2/secret/write.hpp"

#include <fmt/format.h>

#include "appconfig/flags.hpp"
#include "cli/must_write.hpp"
#include "core/encoding.hpp"
#include "sdk/service/v1alpha2/secret/secret.hpp"
#include "v1alpha2/target.hpp"

namespace velquarin::v1alpha2::secret {

namespace api = service::v1alpha2::secret;

core::Status WriteSecret(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                         const appconfig::ClientPtr& dataPlane, const std::string& id, const std::string& value) {
  auto grant = api::ControlPlaneClient{controlPlane}.GetWriteSecretRequestAndToken(id);
  if (!grant) return core::Fail(grant.error());
  const api::DataPlaneClient secrets{dataPlane};
  // A data-plane failure is returned as is; the confirmation that follows names only the id.
  if (auto written = secrets.WriteSecretPlaintext(*grant, core::Base64Encode(value)); !written) return written;
  out << fmt::format("Wrote value to secret {}\n", id);
  return cli::MustWrite(out);
}

std::unique_ptr<cli::Command> NewWriteSecretCommand(WriteSecretImpl action, const Factories& factories) {
  auto command = NewSubcommand("write <id>", "Write a plaintext secret value");
  auto state = AcceptExisting<api::Secret>(*command, factories.Fs());
  AddOverrideFlags(*command);
  // Registers --data-plane-base-url, whose presence Factories::Build looks up to add the
  // data-plane configuration option.
  appconfig::AddDataPlaneBaseUrlFlag(*command);
  // value refers to the flag's storage, so the lambda reads whatever parsing left there when it
  // runs.
  std::string& value = command->Flags().String("value", "", "", "secret value");
  command->RunE =
      NewRunFunc(factories, Clients::BothPlanes,
                 [action = std::move(action), state, &value](cli::Command& cmd, const RunContext& run) {
                   return action(cmd.OutOrStdout(), run.ControlPlane, run.DataPlane, state->Record.Id, value);
                 });
  return command;
}

}  // namespace velquarin::v1alpha2::secret
