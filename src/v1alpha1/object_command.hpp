#pragma once
// The one shape of the legacy API's commands: a command object (Run, and
// AcceptConfig, which builds the control-plane client and reads the flags
// given and the positional arguments back from the run's configuration)
// behind a subcommand with the override flags and, where it prints a record,
// the output flag (command::NewObjectCommand). Flags that fill lists and maps
// are bound to the object and filled while the command line is parsed; every
// other flag is read back as the text it was given ("" when not given, so
// declared defaults are never read). The listings are command::List.

#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "appconfig/config.hpp"
#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "command/command.hpp"
#include "core/error.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha1 {

// Marks the flags as required. A flag that is not defined is an error
// ("unable to mark flag NAME as required: cause") that ends the building of
// the command tree.
core::Status MarkFlagsRequired(cli::Command& command, std::initializer_list<const char*> names);

// The control-plane client of the run's configuration, into `client`.
core::Status BuildClient(appconfig::Config& config, appconfig::ClientPtr& client);

// BuildClient, then the one positional argument (OneArg) into `id`.
core::Status ClientAndId(appconfig::Config& config, appconfig::ClientPtr& client, std::string& id);

// The text the flag was given on the command line, "" when it was not given.
std::string FlagText(const appconfig::Config& config, const std::string& name);

// The one positional argument, else command::ErrWrongNumberOfArgs.
core::Result<std::string> OneArg(const appconfig::Config& config);

// The delete of every group: the client and the id (ClientAndId), then the
// deletion, confirmed as "Deleted <noun> <id>".
class Delete final : public command::Command, public command::ConfigAware {
 public:
  // The group's deletion of one resource on the control plane.
  using RemoveFunc = std::function<core::Status(const appconfig::ClientPtr& client, const std::string& id)>;

  Delete(std::ostream& out, std::string noun, RemoveFunc remove);
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;
  [[nodiscard]] const std::string& Noun() const { return noun; }

  appconfig::ClientPtr Client;
  std::string Id;

 private:
  std::ostream& out;
  std::string noun;
  RemoveFunc remove;
};

// "delete <id>" (alias "rm"), "Delete a <noun>"; the parser's own error line
// is silenced.
std::unique_ptr<cli::Command> NewDeleteCommand(const std::shared_ptr<Delete>& del, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env);

}  // namespace velquarin::v1alpha1
