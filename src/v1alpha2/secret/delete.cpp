/*
 * Builds secret delete on the shared delete subcommand, with DeleteSecret as its action: the
 * control-plane delete runs inside command::DeleteAndConfirm, which is given the kind "secret" and
 * the id as received.
 */
#include "v1alpha2/secret/delete.hpp"

#include "command/delete.hpp"
#include "sdk/service/v1alpha2/secret/secret.hpp"

namespace velquarin::v1alpha2::secret {

namespace api = service::v1alpha2::secret;

core::Status DeleteSecret(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id) {
  return command::DeleteAndConfirm(out, "secret", id, [&] { return api::ControlPlaneClient{controlPlane}.Delete(id); });
}

std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, const Factories& factories) {
  return NewDeleteSubcommand<api::Secret>("secret", std::move(action), factories);
}

}  // namespace velquarin::v1alpha2::secret
