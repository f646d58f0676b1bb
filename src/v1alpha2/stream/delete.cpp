/*
 * Deletes a stream through the control plane. The shared DeleteAndConfirm helper writes the
 * confirmation under the resource name "stream".
 */
#include "v1alpha2/stream/delete.hpp"

#include "command/delete.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"

namespace velquarin::v1alpha2::stream {

namespace api = service::v1alpha2::stream;

core::Status DeleteStream(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id) {
  // The delete call is handed over as a lambda, so the helper decides when to issue it.
  return command::DeleteAndConfirm(out, "stream", id, [&] { return api::ControlPlaneClient{controlPlane}.Delete(id); });
}

std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, const Factories& factories) {
  return NewDeleteSubcommand<api::Stream>("stream", std::move(action), factories);
}

}  // namespace velquarin::v1alpha2::stream
