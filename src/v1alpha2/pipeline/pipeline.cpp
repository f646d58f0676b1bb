/*
 * Assembles the pipeline command group, alias "pl", from each subcommand and the action it runs.
 * One set of factories, built from the file system and environment, is shared by every subcommand
 * except the listing.
 */
#include "v1alpha2/pipeline/pipeline.hpp"

#include <iostream>

#include "features/features.hpp"

namespace velquarin::v1alpha2::pipeline {

std::unique_ptr<cli::Command> NewPipelineCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env) {
  auto group = std::make_unique<cli::Command>("pipeline");
  group->Aliases = {"pl"};
  group->Short = "Manage pipelines";

  const auto factories = Factories::Standard(fs, env);
  group->AddCommand(NewCreateCommand(CreatePipeline, factories));
  // Only get receives feature flags, read from the environment's feature settings.
  group->AddCommand(NewGetCommand(GetPipeline, factories, std::make_shared<features::FeaturesFromEnv>(env.Features)));
  group->AddCommand(NewDeleteCommand(DeletePipeline, factories));
  // The listing writes to the process's standard output, not the command's writer.
  group->AddCommand(NewListSubcommand("List pipelines", NewList(std::cout), fs, env));
  group->AddCommand(NewUpdateCommand(UpdatePipeline, factories));
  group->AddCommand(NewActivateCommand(ActivatePipeline, factories));
  group->AddCommand(NewDeactivateCommand(DeactivatePipeline, factories));
  group->AddCommand(NewPreviewCommand(RunPreview, factories));
  return group;
}

}  // namespace velquarin::v1alpha2::pipeline
