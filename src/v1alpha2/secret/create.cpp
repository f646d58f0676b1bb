/*
 * Builds and runs secret create: the new record is filled from --file, --name and --description,
 * checked, and passed to CreateSecret, which sends it to the control plane and prints the created
 * secret through the chosen format.
 */
#include "v1alpha2/secret/create.hpp"

#include "command/cobra_flags/resource_file.hpp"
#include "v1alpha2/secret/format.hpp"
#include "v1alpha2/secret/request.hpp"

namespace velquarin::v1alpha2::secret {

namespace api = service::v1alpha2::secret;

core::Status CreateSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const api::CreateSecretRequest& request) {
  auto created = api::ControlPlaneClient{controlPlane}.Create(request);
  // A failed request ends the command before anything is printed.
  if (!created) return core::Fail(created.error());
  return format.Format(out, *created);
}

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, const Factories& factories) {
  auto command = NewSubcommand("create", "Create a new secret", {"new"});
  auto state = std::make_shared<ExistingResource<api::CreateSecretRequest>>();
  // AcceptNewResource is given the same record that --name and --description write into.
  command::cobra_flags::AcceptNewResource(*command, factories.Fs(), state->Record);
  InstallRequestCommand(*command, state, std::make_shared<PlainSecretCreatedFormat>(), std::move(action), factories);
  return command;
}

}  // namespace velquarin::v1alpha2::secret
