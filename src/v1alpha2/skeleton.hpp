#pragma once
// The one shape of the current API's resource subcommands (connection,
// stream, pipeline, secret). Building one: a command with its use line and no
// argument completion, the override flags and, where it prints a record, the
// output flag. Running one, always in this order, the first error ending the
// run unchanged: the command's own checks (no configuration read, no request
// made), the run's configuration, the control-plane client, the data-plane
// client for the commands that may call the data plane (built whether or not
// this run calls it), then the command's action.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appconfig/clients.hpp"
#include "appconfig/config.hpp"
#include "appconfig/environment.hpp"
#include "appconfig/options.hpp"
#include "cli/command.hpp"
#include "command/list.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha2 {

// What one run has built before its action.
struct RunContext {
  appconfig::ConfigPtr Config;
  appconfig::ClientPtr ControlPlane;
  appconfig::ClientPtr DataPlane;  // nullptr for a command that only calls the control plane
};

// The clients a subcommand's run builds before its action.
enum class Clients {
  ControlPlane,
  // Also the data plane's, from the configuration and the control-plane client.
  BothPlanes,
};

// What every subcommand of a group is built from: the file system, the
// configuration factory and the client factories. A group makes the standard
// ones and hands them to each of its subcommands.
class Factories {
 public:
  // For subcommands that call the control plane only.
  Factories(util::fs::FileSystemPtr fs, appconfig::ConfigFactory config,
            appconfig::ControlPlaneClientFactory controlPlane);
  // For subcommands of every kind.
  Factories(util::fs::FileSystemPtr fs, appconfig::ConfigFactory config,
            appconfig::ControlPlaneClientFactory controlPlane, appconfig::DataPlaneClientFactory dataPlane);

  // The standard configuration factory of env, appconfig::NewControlPlaneClient
  // and appconfig::NewDataPlaneClient.
  static Factories Standard(util::fs::FileSystemPtr fs, const appconfig::Environment& env);

  [[nodiscard]] const util::fs::FileSystemPtr& Fs() const { return fs; }

  // The run's configuration from the command's flags (taking
  // --data-plane-base-url where the command has it), then the clients asked
  // for; the first failure, unchanged. Asking for the data plane without its
  // factory is an error.
  [[nodiscard]] core::Result<RunContext> Build(cli::Command& command, Clients clients) const;

 private:
  util::fs::FileSystemPtr fs;
  appconfig::ConfigFactory newConfig;
  appconfig::ControlPlaneClientFactory newControlPlaneClient;
  appconfig::DataPlaneClientFactory newDataPlaneClient;  // nullptr: control plane only
};

// Checks of the record, the flag values or the positional arguments, and the
// reading of input that needs no configuration.
using CheckFunc = std::function<core::Status(const cli::Command& command, const std::vector<std::string>& args)>;
// Preparation that needs the clients, then the command's action.
using ActionFunc = std::function<core::Status(cli::Command& command, const RunContext& run)>;

// The run function of a subcommand: check (when given), factories.Build,
// then action.
cli::RunFunc NewRunFunc(const Factories& factories, Clients clients, ActionFunc action);
cli::RunFunc NewRunFunc(const Factories& factories, Clients clients, CheckFunc check, ActionFunc action);

// A subcommand whose arguments complete to nothing, not even file names.
std::unique_ptr<cli::Command> NewSubcommand(std::string use, std::string shortHelp,
                                            std::vector<std::string> aliases = {});

// A listing that its configuration drives: "list" (alias "ls") running list
// (command::NewListCommand), whose arguments complete to nothing.
std::unique_ptr<cli::Command> NewListSubcommand(std::string shortHelp, const std::shared_ptr<command::List>& list,
                                                util::fs::FileSystemPtr fs, const appconfig::Environment& env);

// --conf-file, --account, --base-url and --profile/-p.
void AddOverrideFlags(cli::Command& command);

// Starts the current format at the command's plain format and adds
// --output/-o choosing among "json", "yaml" (a YAML format of this command's
// own) and "plain". current must live as long as the command.
void AddOutputFlag(cli::Command& command, formats::OutputFormatPtr& current, formats::OutputFormatPtr plain);

}  // namespace velquarin::v1alpha2
