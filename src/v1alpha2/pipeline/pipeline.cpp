#include "v1alpha2/pipeline/pipeline.hpp"

#include <iostream>

#include "appconfig/clients.hpp"
#include "appconfig/options.hpp"
#include "features/features.hpp"
#include "v1alpha2/pipeline/sql_preview.hpp"

namespace velquarin::v1alpha2::pipeline {

std::unique_ptr<cli::Command> NewPipelineCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env) {
  auto group = std::make_unique<cli::Command>("pipeline");
  group->Aliases = {"pl"};
  group->Short = "Manage pipelines";

  const appconfig::ConfigFactory config = appconfig::StandardConfigFactory(env);
  const appconfig::ControlPlaneClientFactory controlPlane = appconfig::NewControlPlaneClient;
  const appconfig::DataPlaneClientFactory dataPlane = appconfig::NewDataPlaneClient;

  group->AddCommand(NewCreateCommand(CreatePipeline, fs, config, controlPlane, dataPlane));
  group->AddCommand(NewGetCommand(GetPipeline, fs, config, controlPlane, dataPlane,
                                  std::make_shared<features::FeaturesFromEnv>(env.Features)));
  group->AddCommand(NewDeleteCommand(DeletePipeline, fs, config, controlPlane));
  // The listing writes to the process's standard output, not the command's writer.
  group->AddCommand(NewListCommand(NewList(std::cout), fs, env));
  group->AddCommand(NewUpdateCommand(UpdatePipeline, fs, config, controlPlane, dataPlane));
  group->AddCommand(NewActivateCommand(ActivatePipeline, fs, config, controlPlane));
  group->AddCommand(NewDeactivateCommand(DeactivatePipeline, fs, config, controlPlane));
  group->AddCommand(NewPreviewCommand(RunPreview, fs, config, controlPlane, dataPlane));
  return group;
}

}  // namespace velquarin::v1alpha2::pipeline
