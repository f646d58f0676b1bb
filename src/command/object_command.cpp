/*
 * Builds a subcommand around a command object, with its action bound to the shared configuration
 * options and the override flags added.
 */
#include "command/object_command.hpp"

#include "appconfig/flags.hpp"
#include "appconfig/options.hpp"

namespace velquarin::command {

std::unique_ptr<cli::Command> NewObjectCommand(std::string use, std::vector<std::string> aliases, std::string shortHelp,
                                               std::shared_ptr<Command> object, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env) {
  auto command = std::make_unique<cli::Command>(std::move(use));
  command->Aliases = std::move(aliases);
  command->Short = std::move(shortHelp);
  // The options run in list order: the configuration file is read first, then --profile is bound
  // to active-profile, and then --account and --base-url are bound to the session profile.
  command->RunE = BindCommandRunner(std::move(object),
                                    {appconfig::WithConfFileSupport(std::move(fs), env),
                                     appconfig::BindFlags({{"profile", appconfig::ToConf("active-profile")}}),
                                     appconfig::BindFlags({{"account", appconfig::ToSessionProfile("account")},
                                                           {"base-url", appconfig::ToSessionProfile("base-url")}})});
  command->Flags().AddFlagSet(appconfig::OverrideFlagSet());
  return command;
}

}  // namespace velquarin::command
