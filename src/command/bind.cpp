/*
 * Wraps a command object as a run function: each run builds a config from the command's flags,
 * then the given options, then its error writer, offers it to ConfigAware objects and then calls
 * Run; positional arguments are ignored.
 */
#include "appconfig/command_flags.hpp"
#include "appconfig/options.hpp"
#include "command/command.hpp"

namespace velquarin::command {

cli::RunFunc BindCommandRunner(std::shared_ptr<Command> object, std::vector<appconfig::ConfigOption> options) {
  return [object = std::move(object), options = std::move(options)](
             cli::Command& command, const std::vector<std::string>& /*args*/) -> core::Status {
    std::vector<appconfig::ConfigOption> all;
    all.reserve(options.size() + 2);
    all.push_back(appconfig::WithFlags(command.Flags()));
    all.insert(all.end(), options.begin(), options.end());
    all.push_back(appconfig::WithErrWriter(command.ErrOrStderr()));
    auto config = appconfig::NewConfig(all);
    if (!config) return std::unexpected(config.error());
    if (auto* aware = dynamic_cast<ConfigAware*>(object.get())) {
      // A refused config stops the run before Run.
      if (auto accepted = aware->AcceptConfig(*config); !accepted) return accepted;
    }
    return object->Run();
  };
}

}  // namespace velquarin::command
