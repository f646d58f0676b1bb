/*
 * Deletes a connection by id through the shared delete subcommand, which confirms the deletion on
 * out.
 */
#include "v1alpha2/connection/delete.hpp"

#include "command/delete.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"

namespace velquarin::v1alpha2::connection {

namespace api = velquarin::service::v1alpha2::connection;

core::Status DeleteConnection(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id) {
  // The control-plane client is built inside the lambda, so it is made only when DeleteAndConfirm
  // invokes the deletion.
  return command::DeleteAndConfirm(out, "connection", id,
                                   [&] { return api::NewControlPlaneClient(controlPlane)->Delete(id); });
}

std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, const Factories& factories) {
  return NewDeleteSubcommand<api::Connection>("connection", std::move(action), factories);
}

}  // namespace velquarin::v1alpha2::connection
