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
#include "appconfig/options.hpp"
#include "cli/command.hpp"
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

// Checks of the record, the flag values or the positional arguments, and the
// reading of input that needs no configuration.
using CheckFunc = std::function<core::Status(const cli::Command& command, const std::vector<std::string>& args)>;
// Preparation that needs the clients, then the command's action.
using ActionFunc = std::function<core::Status(cli::Command& command, const RunContext& run)>;

struct Skeleton {
  util::fs::FileSystemPtr Fs;
  appconfig::ConfigFactory NewConfig;
  appconfig::ControlPlaneClientFactory NewControlPlaneClient;
  // Set exactly for the commands that may call the data plane.
  appconfig::DataPlaneClientFactory NewDataPlaneClient = nullptr;
  // The command has --data-plane-base-url (AddDataPlaneBaseUrlFlag) and the
  // configuration takes it.
  bool DataPlaneBaseUrl = false;
  CheckFunc Check = nullptr;  // none: nothing to check
};

// The skeleton of a command that calls the control plane only.
Skeleton ControlPlaneOnly(util::fs::FileSystemPtr fs, appconfig::ConfigFactory configFactory,
                          appconfig::ControlPlaneClientFactory controlPlaneFactory);

// The run function of a subcommand.
cli::RunFunc NewRunFunc(Skeleton skeleton, ActionFunc action);

// A subcommand whose arguments complete to nothing, not even file names.
std::unique_ptr<cli::Command> NewSubcommand(std::string use, std::string shortHelp,
                                            std::vector<std::string> aliases = {});

// --conf-file, --account, --base-url and --profile/-p.
void AddOverrideFlags(cli::Command& command);

// Starts the current format at the command's plain format and adds
// --output/-o choosing among "json", "yaml" (a YAML format of this command's
// own) and "plain". current must live as long as the command.
void AddOutputFlag(cli::Command& command, formats::OutputFormatPtr& current, formats::OutputFormatPtr plain);

}  // namespace velquarin::v1alpha2
