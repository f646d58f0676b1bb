/*
 * Builds and runs secret update: the id comes from the argument or --file, --name and
 * --description overwrite fields of the same request, and UpdateSecret sends it to the control
 * plane and prints the reply.
 */
#include "v1alpha2/secret/update.hpp"

#include "v1alpha2/secret/format.hpp"
#include "v1alpha2/secret/request.hpp"

namespace velquarin::v1alpha2::secret {

namespace api = service::v1alpha2::secret;

core::Status UpdateSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const api::UpdateSecretRequest& request) {
  auto updated = api::ControlPlaneClient{controlPlane}.Update(request);
  // The request's error is returned through core::Fail and nothing is printed.
  if (!updated) return core::Fail(updated.error());
  return format.Format(out, *updated);
}

std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, const Factories& factories) {
  auto command = NewSubcommand("update <id>", "Update an existing secret");
  auto state = AcceptExisting<api::UpdateSecretRequest>(*command, factories.Fs());
  InstallRequestCommand(*command, state, std::make_shared<PlainSecretUpdatedFormat>(), std::move(action), factories);
  return command;
}

}  // namespace velquarin::v1alpha2::secret
