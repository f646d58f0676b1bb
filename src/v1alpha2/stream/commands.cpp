/*
 * Builds the stream subcommands (create, get, delete, update, clear, preview) and the group that
 * holds them and the listing, taking the config and client factories as separate parameters. Each
 * builder allocates a shared state object and binds its flags to it. It then sets RunE through
 * NewRunFunc. Parsing writes into the state, the Check lambda validates or completes it, and the
 * action reads it together with the clients from the run context. The state is held by shared_ptr
 * and captured by the lambdas, so it outlives the builder that created it.
 */
#include <iostream>

#include "appconfig/flags.hpp"
#include "cli/count_flag.hpp"
#include "cli/value.hpp"
#include "command/cobra_flags/cobra_flags.hpp"
#include "command/command.hpp"
#include "util/count.hpp"
#include "v1alpha2/delete_command.hpp"
#include "v1alpha2/schema/schema.hpp"
#include "v1alpha2/skeleton.hpp"
#include "v1alpha2/stream/stream.hpp"
#include "v1alpha2/target.hpp"

namespace velquarin::v1alpha2::stream {
namespace {

using service::v1alpha2::stream::Stream;

// Returned when neither a flag nor a resource file gave the stream a name.
inline const core::Error ErrNameRequired = core::Error::Sentinel("stream name is required");
// Returned by update's check when the request would change nothing.
inline const core::Error ErrNothingToUpdate = core::Error::Sentinel("nothing to update");

// The usage texts are shared by create and update, so the same flag reads alike in both commands.
constexpr const char* kNameUsage = "stream name";
constexpr const char* kDescriptionUsage = "stream description";
constexpr const char* kPartitionKeyUsage = "partition key fields (comma separated)";

// Registers the id argument and resource-file handling on command. Returns the state that parsing
// fills: RunE later reads Record.Id, and Format where an output flag is added.
std::shared_ptr<ExistingResource<Stream>> AcceptExistingStream(cli::Command& command, util::fs::FileSystemPtr fs) {
  return AcceptExisting<Stream>(command, std::move(fs));
}

// --field, --field-computed, --watermark and --primary-key; stream commands
// have no metadata fields.
void AddSchemaFlags(cli::FlagSet& flags, command::cobra_flags::OptionalSchema& schema) {
  flags.AddFlag(command::cobra_flags::NewPhysicalFieldFlag(schema));
  flags.AddFlag(command::cobra_flags::NewComputedFieldFlag(schema));
  flags.AddFlag(command::cobra_flags::NewWatermarkFlag(schema));
  flags.AddFlag(command::cobra_flags::NewPrimaryKeyFlag(schema));
}

// An empty name fails before any schema check. A v1 schema, which no flag here sets, is validated
// on its own when present. Otherwise the flag-built v2 schema is checked, even when no schema flag
// was given.
core::Status ValidateCreate(const CreateStreamRequest& request) {
  if (request.Name.empty()) return core::Fail(ErrNameRequired);
  if (request.Schema.present()) return schema::ValidateV1ForCreate(request.Schema);
  return schema::ValidateForCreate(request.SchemaV2);
}

// Only the id, and no property to set or delete.
bool NothingToUpdate(const UpdateStreamRequest& request) {
  // Every updatable part of the request must be empty or absent for this to hold. For example,
  // `update abc` alone is rejected. `update abc --partition-key=` passes, because the check has by
  // then made PartitionKey present, even though it is empty.
  return request.Name.empty() && request.Description.empty() && !request.Schema.present() && !request.SchemaV2 &&
         !request.PartitionKey.present() && request.Watermark.empty() && request.Properties.empty();
}

}  // namespace

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  // Keeps the request and the chosen output format together, so flag bindings and RunE see one
  // object.
  struct State {
    CreateStreamRequest Request;
    formats::OutputFormatPtr Format;
  };
  auto command = NewSubcommand("create", "Create a new stream", {"new"});
  auto state = std::make_shared<State>();
  // A resource file fills the same request that the flags below write into.
  command::cobra_flags::AcceptNewResource(*command, fs, state->Request);
  AddOverrideFlags(*command);
  // The plain created confirmation is the default until an output flag replaces state->Format.
  AddOutputFlag(*command, state->Format, std::make_shared<PlainStreamCreatedFormat>());
  auto& flags = command->Flags();
  flags.Var(cli::NewStringValue(state->Request.Name), "name", "", kNameUsage);
  flags.Var(cli::NewStringValue(state->Request.Description), "description", "", kDescriptionUsage);
  AddSchemaFlags(flags, state->Request.SchemaV2);
  flags.Var(cli::NewStringSliceValue(state->Request.PartitionKey), "partition-key", "", kPartitionKeyUsage);
  flags.AddFlag(command::cobra_flags::NewCreatePropertiesFlag(state->Request.Properties));
  // Check validates the parsed request with ValidateCreate. Only the control-plane client factory
  // is supplied, because create never touches the data plane.
  command->RunE =
      NewRunFunc({.Fs = std::move(fs),
                  .NewConfig = std::move(configFactory),
                  .NewControlPlaneClient = std::move(controlPlaneFactory),
                  .Check = [state](const cli::Command&,
                                   const std::vector<std::string>&) { return ValidateCreate(state->Request); }},
                 [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
                   // Format is never null here, since AddOutputFlag was given a default format
                   // object.
                   return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Request);
                 });
  return command;
}

std::unique_ptr<cli::Command> NewGetCommand(GetImpl action, util::fs::FileSystemPtr fs,
                                            appconfig::ConfigFactory configFactory,
                                            appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  auto command = NewSubcommand("get <id>", "Get a stream");
  auto state = AcceptExistingStream(*command, fs);
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainStreamGetFormat>());
  command->RunE = NewRunFunc({.Fs = std::move(fs),
                              .NewConfig = std::move(configFactory),
                              .NewControlPlaneClient = std::move(controlPlaneFactory)},
                             [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
                               // Record.Id comes from the `<id>` argument or the resource file,
                               // filled during parsing.
                               return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Record.Id);
                             });
  return command;
}

std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  // The shared delete builder does the argument handling and confirmation, and only a
  // control-plane client is configured.
  return NewDeleteSubcommand<Stream>(
      "Delete a stream", std::move(action),
      ControlPlaneOnly(std::move(fs), std::move(configFactory), std::move(controlPlaneFactory)));
}

std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory) {
  struct State {
    UpdateStreamRequest Request;
    formats::OutputFormatPtr Format;
  };
  auto command = NewSubcommand("update <id>", "Update an existing stream");
  auto state = std::make_shared<State>();
  // The returned validator becomes Args. Its callback copies the parsed id into Request.Id, so the
  // request sent to the server names the stream.
  command->Args = command::cobra_flags::AcceptExistingResource(
      *command, fs, state->Request, [state](const std::string& id) { state->Request.Id = id; });
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainStreamUpdatedFormat>());
  auto& flags = command->Flags();
  flags.Var(cli::NewStringValue(state->Request.Name), "name", "", kNameUsage);
  flags.Var(cli::NewStringValue(state->Request.Description), "description", "", kDescriptionUsage);
  AddSchemaFlags(flags, state->Request.SchemaV2);
  // Read at run time: given (even empty) it replaces the stored key.
  const auto& partitionKey = flags.StringSlice("partition-key", "", {}, kPartitionKeyUsage);
  flags.AddFlagSet(command::cobra_flags::NewUpdatePropertiesFlags(state->Request.Properties));
  command->RunE = NewRunFunc(
      {.Fs = std::move(fs),
       .NewConfig = std::move(configFactory),
       .NewControlPlaneClient = std::move(controlPlaneFactory),
       .Check = [state, &partitionKey](const cli::Command& cmd, const std::vector<std::string>&) -> core::Status {
         // Changed tells "not given" apart from "given empty". Without --partition-key the
         // request's key stays absent and the stored key is kept; with `--partition-key=` it
         // becomes present and empty.
         if (cmd.Flags().Changed("partition-key")) state->Request.PartitionKey = partitionKey;
         // This must run after the partition key is copied in, or an update that only sets the key
         // would be rejected.
         if (NothingToUpdate(state->Request)) return core::Fail(ErrNothingToUpdate);
         return core::Ok();
       }},
      [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
        return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, state->Request);
      });
  return command;
}

std::unique_ptr<cli::Command> NewClearCommand(ClearImpl action, util::fs::FileSystemPtr fs,
                                              appconfig::ConfigFactory configFactory,
                                              appconfig::ControlPlaneClientFactory controlPlaneFactory,
                                              appconfig::DataPlaneClientFactory dataPlaneFactory) {
  auto command = NewSubcommand("clear <id>", "Clear a stream");
  auto state = AcceptExistingStream(*command, fs);
  AddOverrideFlags(*command);
  appconfig::AddDataPlaneBaseUrlFlag(*command);
  // Clear needs a data-plane client as well. DataPlaneBaseUrl is enabled to go with the base-URL
  // flag registered above.
  command->RunE = NewRunFunc({.Fs = std::move(fs),
                              .NewConfig = std::move(configFactory),
                              .NewControlPlaneClient = std::move(controlPlaneFactory),
                              .NewDataPlaneClient = std::move(dataPlaneFactory),
                              .DataPlaneBaseUrl = true},
                             [action = std::move(action), state](cli::Command& cmd, const RunContext& run) {
                               return action(cmd.OutOrStdout(), run.ControlPlane, run.DataPlane, state->Record.Id);
                             });
  return command;
}

std::unique_ptr<cli::Command> NewPreviewCommand(PreviewImpl action, util::fs::FileSystemPtr fs,
                                                appconfig::ConfigFactory configFactory,
                                                appconfig::ControlPlaneClientFactory controlPlaneFactory,
                                                appconfig::DataPlaneClientFactory dataPlaneFactory) {
  auto command = NewSubcommand("preview <id>", "Preview the data in a stream");
  auto state = AcceptExistingStream(*command, fs);
  AddOverrideFlags(*command);
  appconfig::AddDataPlaneBaseUrlFlag(*command);
  // count and verbose refer to flag storage and are captured by reference, so Check and the action
  // read the values parsed at run time.
  const auto& count = cli::AddCountFlag(*command);
  const auto& verbose = command->Flags().Bool("verbose", "v", false, "display additional metadata");
  command->RunE =
      NewRunFunc({.Fs = std::move(fs),
                  .NewConfig = std::move(configFactory),
                  .NewControlPlaneClient = std::move(controlPlaneFactory),
                  .NewDataPlaneClient = std::move(dataPlaneFactory),
                  .DataPlaneBaseUrl = true,
                  .Check = [&count](const cli::Command&, const std::vector<std::string>& args) -> core::Status {
                    // The id always comes from the argument; a resource file may only agree with it.
                    if (args.size() != 1) return core::Fail(command::ErrWrongNumberOfArgs);
                    // A negative count is refused before any request is made. Zero is passed
                    // through unchanged.
                    if (count < 0) return core::Fail(util::ErrCountCannotBeNegative);
                    return core::Ok();
                  }},
                 [action = std::move(action), state, &count, &verbose](cli::Command& cmd, const RunContext& run) {
                   return action(cmd.OutOrStdout(), cmd.ErrOrStderr(), run.ControlPlane, run.DataPlane,
                                 state->Record.Id, count, verbose);
                 });
  return command;
}

// The factories are built once and shared by every subcommand. The listing instead receives env
// directly and writes to std::cout.
std::unique_ptr<cli::Command> NewStreamCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env) {
  auto group = std::make_unique<cli::Command>("stream");
  group->Short = "Manage streams";

  const appconfig::ConfigFactory config = appconfig::StandardConfigFactory(env);
  const appconfig::ControlPlaneClientFactory controlPlane = appconfig::NewControlPlaneClient;
  const appconfig::DataPlaneClientFactory dataPlane = appconfig::NewDataPlaneClient;

  group->AddCommand(NewCreateCommand(CreateStream, fs, config, controlPlane));
  group->AddCommand(NewListCommand(NewList(std::cout), fs, env));
  group->AddCommand(NewGetCommand(GetStream, fs, config, controlPlane));
  group->AddCommand(NewDeleteCommand(DeleteStream, fs, config, controlPlane));
  group->AddCommand(NewUpdateCommand(UpdateStream, fs, config, controlPlane));
  group->AddCommand(NewClearCommand(ClearStream, fs, config, controlPlane, dataPlane));
  group->AddCommand(NewPreviewCommand(Preview, fs, config, controlPlane, dataPlane));
  return group;
}

}  // namespace velquarin::v1alpha2::stream
