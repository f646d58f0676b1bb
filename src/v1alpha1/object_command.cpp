/*
 * Shared plumbing of the legacy command objects: building the control-plane client into a member,
 * reading the single positional argument and flag texts, marking flags required, and the generic
 * delete command. ClientAndId is the usual AcceptConfig, and Delete::Run then hands the client and
 * id it stored to the group's remove function.
 */
#include "v1alpha1/object_command.hpp"

#include "command/delete.hpp"
#include "command/object_command.hpp"

namespace velquarin::v1alpha1 {

core::Status MarkFlagsRequired(cli::Command& command, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    // Stops at the first failure; flags named before it stay marked.
    if (auto marked = command.MarkFlagRequired(name); !marked) {
      return core::Failf("unable to mark flag {} as required: {}", name, marked.error().message());
    }
  }
  return core::Ok();
}

core::Status BuildClient(appconfig::Config& config, appconfig::ClientPtr& client) {
  auto built = appconfig::NewControlPlaneClient(config);
  if (!built) return core::Fail(built.error());
  // On failure the client is left as it was.
  client = std::move(*built);
  return core::Ok();
}

core::Status ClientAndId(appconfig::Config& config, appconfig::ClientPtr& client, std::string& id) {
  if (auto built = BuildClient(config, client); !built) return built;
  // The client comes first, so a client error is reported even when the argument count is also
  // wrong.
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
  // No argument and two or more arguments fail alike.
  if (config.Args.size() != 1) return core::Fail(command::ErrWrongNumberOfArgs);
  return config.Args.front();
}

Delete::Delete(std::ostream& out, std::string noun, RemoveFunc remove)
    : out(out), noun(std::move(noun)), remove(std::move(remove)) {}

core::Status Delete::AcceptConfig(const appconfig::ConfigPtr& config) { return ClientAndId(*config, Client, Id); }

core::Status Delete::Run() {
  return command::DeleteAndConfirm(out, noun, Id, [this] { return remove(Client, Id); });
}

std::unique_ptr<cli::Command> NewDeleteCommand(const std::shared_ptr<Delete>& del, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env) {
  auto command = command::NewObjectCommand("delete <id>", {"rm"}, "Delete a " + del->Noun(), del, std::move(fs), env);
  command->SilenceErrors = true;
  return command;
}

}  // namespace velquarin::v1alpha1
