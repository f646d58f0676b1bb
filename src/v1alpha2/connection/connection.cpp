#include "v1alpha2/connection/connection.hpp"

#include "appconfig/clients.hpp"
#include "appconfig/options.hpp"
#include "diag/diag.hpp"
#include "features/features.hpp"

namespace velquarin::v1alpha2::connection {

std::unique_ptr<cli::Command> NewConnectionCommand(const util::fs::FileSystemPtr& fs,
                                                   const appconfig::Environment& env) {
  auto group = std::make_unique<cli::Command>("connection");
  group->Aliases = {"conn"};
  group->Short = "Manage connections";

  const appconfig::ConfigFactory config = appconfig::StandardConfigFactory(env);
  const auto featureFlags = std::make_shared<features::FeaturesFromEnv>(env.Features);
  const appconfig::ControlPlaneClientFactory controlPlane = appconfig::NewControlPlaneClient;
  const appconfig::DataPlaneClientFactory dataPlane = appconfig::NewDataPlaneClient;

  group->AddCommand(NewCreateCommand(CreateConnection, fs, config, controlPlane, dataPlane));
  group->AddCommand(NewGetCommand(GetConnection, fs, config, controlPlane, dataPlane, featureFlags));
  group->AddCommand(NewUpdateCommand(UpdateConnection, fs, config, controlPlane, dataPlane));
  group->AddCommand(NewDeleteCommand(DeleteConnection, fs, config, controlPlane));
  group->AddCommand(NewListCommand(ListConnections, fs, config, controlPlane));
  group->AddCommand(NewActivateCommand(ActivateConnection, fs, config, controlPlane));
  group->AddCommand(NewDeactivateCommand(DeactivateConnection, fs, config, controlPlane));
  // scan and apply only in a prerelease build or with the feature msc-commands on.
  if (diag::IsPrerelease() || featureFlags->Enabled(features::MscCommands)) {
    group->AddCommand(NewScanCommand(ScanExternalResources, fs, config, controlPlane, dataPlane));
    group->AddCommand(NewApplyCommand(ApplyPseudoConnection, fs, config, controlPlane, dataPlane));
  }
  return group;
}

}  // namespace velquarin::v1alpha2::connection
