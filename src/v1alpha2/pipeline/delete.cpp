#include "v1alpha2/pipeline/delete.hpp"

#include <fmt/format.h>

#include "command/must_write.hpp"
#include "sdk/service/v1alpha2/pipeline/service.hpp"
#include "v1alpha2/pipeline/target.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::pipeline {

core::Status DeletePipeline(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id) {
  if (auto deleted = service::v1alpha2::pipeline::NewControlPlaneClient(controlPlane)->Delete(id); !deleted) {
    return deleted;
  }
  out << fmt::format("Deleted pipeline {}\n", id);
  return command::MustWrite(out);
}

std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  auto command = NewSubcommand("delete <id>", "Delete a pipeline", {"rm"});
  auto state = AcceptExistingPipeline(*command, fs);
  AddOverrideFlags(*command);
  command->RunE = NewRunFunc({.Fs = std::move(fs),
                              .NewConfig = std::move(configFactory),
                              .NewControlPlaneClient = std::move(controlPlaneFactory)},
                             [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
                               return action(cmd.OutOrStdout(), run.ControlPlane, state->Record.Id);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::pipeline
