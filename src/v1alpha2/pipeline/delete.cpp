/*
 * Deletes one pipeline through the control plane and confirms it by kind and id; the subcommand
 * comes from the shared delete helper, instantiated for the pipeline type.
 */
#include "v1alpha2/pipeline/delete.hpp"

#include "command/delete.hpp"
#include "sdk/service/v1alpha2/pipeline/service.hpp"

namespace velquarin::v1alpha2::pipeline {

namespace api = velquarin::service::v1alpha2::pipeline;

core::Status DeletePipeline(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id) {
  // The client is built inside the callback, so it is created only when DeleteAndConfirm runs that
  // callback.
  return command::DeleteAndConfirm(out, "pipeline", id,
                                   [&] { return api::NewControlPlaneClient(controlPlane)->Delete(id); });
}

std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, const Factories& factories) {
  return NewDeleteSubcommand<api::Pipeline>("pipeline", std::move(action), factories);
}

}  // namespace velquarin::v1alpha2::pipeline
