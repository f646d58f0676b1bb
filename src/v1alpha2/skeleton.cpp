/*
 * Implements the shared skeleton of resource subcommands. Factories holds the file system and the
 * factories for configuration and clients, and Build turns a command's flags into a RunContext.
 * NewRunFunc wraps a check and an action into a run function that calls the check, Build and the
 * action in that order. NewSubcommand and the flag helpers give each command the same setup.
 */
#include "v1alpha2/skeleton.hpp"

#include "appconfig/flags.hpp"
#include "command/completion.hpp"
#include "formats/flag.hpp"

namespace velquarin::v1alpha2 {

// Leaves the data-plane factory null, so a Build that asks for BothPlanes fails with an error
// naming the command path.
Factories::Factories(util::fs::FileSystemPtr fs, appconfig::ConfigFactory config,
                     appconfig::ControlPlaneClientFactory controlPlane)
    : Factories(std::move(fs), std::move(config), std::move(controlPlane), nullptr) {}

Factories::Factories(util::fs::FileSystemPtr fs, appconfig::ConfigFactory config,
                     appconfig::ControlPlaneClientFactory controlPlane, appconfig::DataPlaneClientFactory dataPlane)
    : fs(std::move(fs)),
      newConfig(std::move(config)),
      newControlPlaneClient(std::move(controlPlane)),
      newDataPlaneClient(std::move(dataPlane)) {}

Factories Factories::Standard(util::fs::FileSystemPtr fs, const appconfig::Environment& env) {
  return {std::move(fs), appconfig::StandardConfigFactory(env), appconfig::NewControlPlaneClient,
          appconfig::NewDataPlaneClient};
}

core::Result<RunContext> Factories::Build(cli::Command& command, Clients clients) const {
  std::vector<appconfig::ConfigOption> extra;
  // Only commands that registered --data-plane-base-url, such as secret write, get the data-plane
  // configuration option.
  if (command.Flags().Lookup("data-plane-base-url") != nullptr) {
    extra.push_back(appconfig::DataPlaneBaseUrlConfigOption());
  }
  // The error writer is always added, after any data-plane option.
  extra.push_back(appconfig::WithErrWriter(command.ErrOrStderr()));
  auto config = newConfig(fs, command.Flags(), extra);
  if (!config) return core::Fail(config.error());

  // The clients start null, so a ControlPlane run leaves DataPlane null.
  RunContext run{.Config = *config, .ControlPlane = nullptr, .DataPlane = nullptr};
  auto controlPlane = newControlPlaneClient(*run.Config, nullptr);
  if (!controlPlane) return core::Fail(controlPlane.error());
  run.ControlPlane = std::move(*controlPlane);
  if (clients == Clients::BothPlanes) {
    if (!newDataPlaneClient) return core::Fail("no data-plane client factory for " + command.CommandPath());
    // The data-plane client is built from the configuration and from the control-plane client made
    // just above, so this order must hold.
    auto dataPlane = newDataPlaneClient(*run.Config, nullptr, run.ControlPlane);
    if (!dataPlane) return core::Fail(dataPlane.error());
    run.DataPlane = std::move(*dataPlane);
  }
  return run;
}

cli::RunFunc NewRunFunc(const Factories& factories, Clients clients, ActionFunc action) {
  return NewRunFunc(factories, clients, nullptr, std::move(action));
}

cli::RunFunc NewRunFunc(const Factories& factories, Clients clients, CheckFunc check, ActionFunc action) {
  // factories is captured by copy, so the run function does not depend on the caller's Factories
  // outliving it.
  return [factories, clients, check = std::move(check), action = std::move(action)](
             cli::Command& command, const std::vector<std::string>& args) -> core::Status {
    // The check runs before Build, so a bad record or argument fails without reading configuration
    // or making a client; its status is returned unchanged.
    if (check) {
      if (auto checked = check(command, args); !checked) return checked;
    }
    auto run = factories.Build(command, clients);
    if (!run) return core::Fail(run.error());
    return action(command, *run);
  };
}

std::unique_ptr<cli::Command> NewSubcommand(std::string use, std::string shortHelp, std::vector<std::string> aliases) {
  auto command = std::make_unique<cli::Command>(std::move(use));
  command->Short = std::move(shortHelp);
  command->Aliases = std::move(aliases);
  command->ValidArgsFunction = command::DisableFileCompletion;
  return command;
}

std::unique_ptr<cli::Command> NewListSubcommand(std::string shortHelp, const std::shared_ptr<command::List>& list,
                                                util::fs::FileSystemPtr fs, const appconfig::Environment& env) {
  auto command = command::NewListCommand(std::move(shortHelp), list, std::move(fs), env);
  command->ValidArgsFunction = command::DisableFileCompletion;
  return command;
}

void AddOverrideFlags(cli::Command& command) { command.Flags().AddFlagSet(appconfig::OverrideFlagSet()); }

void AddOutputFlag(cli::Command& command, formats::OutputFormatPtr& current, formats::OutputFormatPtr plain) {
  formats::AddOutputFlag(command, current, std::move(plain));
}

}  // namespace velquarin::v1alpha2
