#include "v1alpha2/skeleton.hpp"

#include "appconfig/flags.hpp"
#include "command/completion.hpp"
#include "formats/flag.hpp"

namespace velquarin::v1alpha2 {

Skeleton ControlPlaneOnly(velquarin::util::fs::FileSystemPtr fs, appconfig::ConfigFactory configFactory,
                          appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  return {.Fs = std::move(fs),
          .NewConfig = std::move(configFactory),
          .NewControlPlaneClient = std::move(controlPlaneFactory)};
}

cli::RunFunc NewRunFunc(Skeleton skeleton, ActionFunc action) {
  return [skeleton = std::move(skeleton), action = std::move(action)](
             cli::Command& command, const std::vector<std::string>& args) -> core::Status {
    if (skeleton.Check) {
      if (auto checked = skeleton.Check(command, args); !checked) return checked;
    }
    std::vector<appconfig::ConfigOption> extra;
    if (skeleton.DataPlaneBaseUrl) extra.push_back(appconfig::DataPlaneBaseUrlConfigOption());
    extra.push_back(appconfig::WithErrWriter(command.ErrOrStderr()));
    auto config = skeleton.NewConfig(skeleton.Fs, command.Flags(), extra);
    if (!config) return core::Fail(config.error());

    RunContext run{.Config = *config, .ControlPlane = nullptr, .DataPlane = nullptr};
    auto controlPlane = skeleton.NewControlPlaneClient(*run.Config, nullptr);
    if (!controlPlane) return core::Fail(controlPlane.error());
    run.ControlPlane = std::move(*controlPlane);
    if (skeleton.NewDataPlaneClient) {
      auto dataPlane = skeleton.NewDataPlaneClient(*run.Config, nullptr, run.ControlPlane);
      if (!dataPlane) return core::Fail(dataPlane.error());
      run.DataPlane = std::move(*dataPlane);
    }
    return action(command, run);
  };
}

std::unique_ptr<cli::Command> NewSubcommand(std::string use, std::string shortHelp, std::vector<std::string> aliases) {
  auto command = std::make_unique<cli::Command>(std::move(use));
  command->Short = std::move(shortHelp);
  command->Aliases = std::move(aliases);
  command->ValidArgsFunction = command::DisableFileCompletion;
  return command;
}

void AddOverrideFlags(cli::Command& command) { command.Flags().AddFlagSet(appconfig::OverrideFlagSet()); }

void AddOutputFlag(cli::Command& command, formats::OutputFormatPtr& current, formats::OutputFormatPtr plain) {
  formats::AddOutputFlag(command, current, std::move(plain));
}

}  // namespace velquarin::v1alpha2
