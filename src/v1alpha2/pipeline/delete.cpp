#include "v1alpha2/pipeline/delete.hpp"

#include <fmt/format.h>

#include "cli/must_write.hpp"
#include "sdk/service/v1alpha2/pipeline/service.hpp"
#include "v1alpha2/delete_command.hpp"

namespace velquarin::v1alpha2::pipeline {

core::Status DeletePipeline(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id) {
  if (auto deleted = service::v1alpha2::pipeline::NewControlPlaneClient(controlPlane)->Delete(id); !deleted) {
    return deleted;
  }
  out << fmt::format("Deleted pipeline {}\n", id);
  return cli::MustWrite(out);
}

std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  return NewDeleteSubcommand<service::v1alpha2::pipeline::Pipeline>(
      "Delete a pipeline", std::move(action),
      ControlPlaneOnly(std::move(fs), std::move(configFactory), std::move(controlPlaneFactory)));
}

}  // namespace velquarin::v1alpha2::pipeline
