/*
 * Builds the "connection" command group. One set of standard factories is made from the file
 * system and environment, and every subcommand shares it. One feature-flag reader from the
 * environment serves both get and the gate on scan and apply. Each subcommand receives its real
 * action, so the group runs against the live planes.
 */
#include "v1alpha2/connection/connection.hpp"

#include "diag/diag.hpp"
#include "features/features.hpp"

namespace velquarin::v1alpha2::connection {

std::unique_ptr<cli::Command> NewConnectionCommand(const util::fs::FileSystemPtr& fs,
                                                   const appconfig::Environment& env) {
  auto group = std::make_unique<cli::Command>("connection");
  group->Aliases = {"conn"};
  group->Short = "Manage connections";

  const auto factories = Factories::Standard(fs, env);
  // One reader from the environment's features serves both get and the gate on scan and apply
  // below.
  const auto featureFlags = std::make_shared<features::FeaturesFromEnv>(env.Features);

  group->AddCommand(NewCreateCommand(CreateConnection, factories));
  group->AddCommand(NewGetCommand(GetConnection, factories, featureFlags));
  group->AddCommand(NewUpdateCommand(UpdateConnection, factories));
  group->AddCommand(NewDeleteCommand(DeleteConnection, factories));
  group->AddCommand(NewListCommand(ListConnections, factories));
  group->AddCommand(NewActivateCommand(ActivateConnection, factories));
  group->AddCommand(NewDeactivateCommand(DeactivateConnection, factories));
  // scan and apply only in a prerelease build or with the feature msc-commands on.
  if (diag::IsPrerelease() || featureFlags->Enabled(features::MscCommands)) {
    group->AddCommand(NewScanCommand(ScanExternalResources, factories));
    group->AddCommand(NewApplyCommand(ApplyPseudoConnection, factories));
  }
  return group;
}

}  // namespace velquarin::v1alpha2::connection
