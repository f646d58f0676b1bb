#include "v1alpha1/object_command.hpp"

#include "appconfig/flags.hpp"
#include "appconfig/options.hpp"
#include "util/strconv.hpp"

namespace velquarin::v1alpha1 {

std::unique_ptr<cli::Command> NewObjectCommand(std::string use, std::vector<std::string> aliases, std::string shortHelp,
                                               std::shared_ptr<command::Command> object, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env) {
  auto command = std::make_unique<cli::Command>(std::move(use));
  command->Aliases = std::move(aliases);
  command->Short = std::move(shortHelp);
  command->RunE = command::BindCommandRunner(
      std::move(object), {appconfig::WithConfFileSupport(std::move(fs), env),
                          appconfig::BindFlags({{"profile", appconfig::ToConf("active-profile")}}),
                          appconfig::BindFlags({{"account", appconfig::ToSessionProfile("account")},
                                                {"base-url", appconfig::ToSessionProfile("base-url")}})});
  command->Flags().AddFlagSet(appconfig::OverrideFlagSet());
  return command;
}

core::Status MarkFlagsRequired(cli::Command& command, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (auto marked = command.MarkFlagRequired(name); !marked) {
      return core::Failf("unable to mark flag {} as required: {}", name, marked.error().message());
    }
  }
  return core::Ok();
}

core::Status BuildClient(appconfig::Config& config, appconfig::ClientPtr& client) {
  auto built = appconfig::NewControlPlaneClient(config);
  if (!built) return core::Fail(built.error());
  client = std::move(*built);
  return core::Ok();
}

core::Status ClientAndId(appconfig::Config& config, appconfig::ClientPtr& client, std::string& id) {
  if (auto built = BuildClient(config, client); !built) return built;
  auto arg = OneArg(config);
  if (!arg) return core::Fail(arg.error());
  id = std::move(*arg);
  return core::Ok();
}

std::string FlagText(const appconfig::Config& config, const std::string& name) {
  const auto found = config.Flags.find(name);
  return found == config.Flags.end() ? std::string() : found->second;
}

core::Result<std::string> OneArg(const appconfig::Config& config) {
  if (config.Args.size() != 1) return core::Fail(command::ErrWrongNumberOfArgs);
  return config.Args.front();
}

core::Result<std::int64_t> ListSize(const appconfig::Config& config) {
  if (!config.Flags.contains("size")) return kDefaultListSize;
  return util::ParseInt(config.Flags.at("size"), 10, 64);
}

}  // namespace velquarin::v1alpha1
