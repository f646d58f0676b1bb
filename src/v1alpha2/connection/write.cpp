/*
 * Builds the connection create and update commands. Flags and the resource file write into the
 * request of a WriteState, which the command's check and run lambdas share through a shared_ptr.
 * At run time, properties are resolved through the file system and then the action is called.
 * CreateConnection and UpdateConnection, the actions defined here, ask the control plane for a
 * connectivity grant and run the check on the data plane. Only then do they create or update and
 * format the answer. Any step that fails ends the run with its error.
 */
#include "v1alpha2/connection/write.hpp"

#include "appconfig/flags.hpp"
#include "cli/value.hpp"
#include "command/cobra_flags/cobra_flags.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"
#include "v1alpha2/connection/format.hpp"
#include "v1alpha2/connection/properties/properties.hpp"
#include "v1alpha2/schema/schema.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {
namespace {

namespace api = velquarin::service::v1alpha2;

// What create or update keeps for one run; lives as long as the command.
template <class R>
struct WriteState {
  // Flags and the resource file write into its fields directly, so it must outlive both parsing
  // and the run.
  R Request;
  // Filled through AddOutputFlag, which is given a plain format object; the run dereferences it.
  formats::OutputFormatPtr Format;
  // False unless --skip-connectivity-check is given, so by default the data plane is asked before
  // any write.
  bool SkipConnectivityCheck = false;
};

// The flags both commands share after their own text flags: the schema flags
// and --skip-connectivity-check.
template <class R>
void AddSchemaAndCheckFlags(cli::Command& command, WriteState<R>& state) {
  // All four schema flags are bound to this one field.
  auto& schema = state.Request.SchemaV2;
  command.Flags().AddFlag(command::cobra_flags::NewPhysicalFieldFlag(schema));
  command.Flags().AddFlag(command::cobra_flags::NewComputedFieldFlag(schema));
  command.Flags().AddFlag(command::cobra_flags::NewMetadataFieldFlag(schema));
  command.Flags().AddFlag(command::cobra_flags::NewPrimaryKeyFlag(schema));
  command.Flags().Var(cli::NewBoolValue(state.SkipConnectivityCheck), "skip-connectivity-check", "",
                      "skip connectivity check");
}

// Create and update build the same skeleton; only the check passed in differs between them.
Skeleton WriteSkeleton(util::fs::FileSystemPtr fs, appconfig::ConfigFactory configFactory,
                       appconfig::ControlPlaneClientFactory controlPlaneFactory,
                       appconfig::DataPlaneClientFactory dataPlaneFactory, CheckFunc check) {
  // DataPlaneBaseUrl is on because both commands talk to the data plane for the connectivity
  // check.
  return {.Fs = std::move(fs),
          .NewConfig = std::move(configFactory),
          .NewControlPlaneClient = std::move(controlPlaneFactory),
          .NewDataPlaneClient = std::move(dataPlaneFactory),
          .DataPlaneBaseUrl = true,
          .Check = std::move(check)};
}

// The data plane's check with the grant the control plane gave; either error unchanged.
core::Status CheckConnectivity(const appconfig::ClientPtr& dataPlane,
                               const core::Result<api::connection::DataPlaneRequestAndToken>& grant) {
  if (!grant) return core::Fail(grant.error());
  return api::connection::NewDataPlaneClient(dataPlane)->RunConnectivityCheck(*grant);
}

}  // namespace

core::Status CreateConnection(std::ostream& out, formats::OutputFormat& format,
                              const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                              const api::connection::CreateConnectionRequest& request, bool skipConnectivityCheck) {
  const auto connections = api::connection::NewControlPlaneClient(controlPlane);
  if (!skipConnectivityCheck) {
    // The check comes first, so a failed check leaves no new connection behind. With the check
    // skipped, Create is sent without any check.
    if (auto checked = CheckConnectivity(dataPlane, connections->GetCreateConnectivityCheckToken(request)); !checked) {
      return checked;
    }
  }
  auto created = connections->Create(request);
  if (!created) return core::Fail(created.error());
  // The control plane's answer is what gets formatted, not the request that was sent.
  return format.Format(out, *created);
}

core::Status UpdateConnection(const util::fs::FileSystemPtr& /*fs*/, std::ostream& out, formats::OutputFormat& format,
                              const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                              api::connection::UpdateConnectionRequest request, bool skipConnectivityCheck) {
  const auto connections = api::connection::NewControlPlaneClient(controlPlane);
  if (request.SchemaV2) {
    auto stored = connections->GetWithSchemaV2(request.Id, "basic");
    // A failed read of the stored connection ends the update before any check or write.
    if (!stored) return core::Fail(stored.error());
    request.SchemaV2 = schema::MergeChanges(stored->SchemaV2, request.SchemaV2);
  }
  if (!skipConnectivityCheck) {
    if (auto checked = CheckConnectivity(dataPlane, connections->GetUpdateConnectivityCheckToken(request.Id, request));
        !checked) {
      // A failed token request or a failed check returns here, before UpdateWithSchemaV2 changes
      // anything.
      return checked;
    }
  }
  auto updated = connections->UpdateWithSchemaV2(request);
  if (!updated) return core::Fail(updated.error());
  return format.Format(out, *updated);
}

api::connection::UpdateConnectionRequest emptyUpdate() {
  api::connection::UpdateConnectionRequest request;
  request.Properties.MarkPresent();
  return request;
}

bool isNop(const api::connection::UpdateConnectionRequest& request) {
  auto empty = emptyUpdate();
  // With the id copied, a request differs from this only by a field that some flag or the resource
  // file set.
  empty.Id = request.Id;
  return request == empty;
}

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory,
                                               appconfig::DataPlaneClientFactory dataPlaneFactory) {
  auto command = NewSubcommand("create", "Create a new connection", {"new"});
  auto state = std::make_shared<WriteState<api::connection::CreateConnectionRequest>>();
  auto& request = state->Request;
  command::cobra_flags::AcceptNewResource(*command, fs, request);
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainConnectionCreatedFormat>());
  auto& flags = command->Flags();
  flags.Var(cli::NewStringValue(request.Name), "name", "", "connection name");
  flags.Var(cli::NewStringValue(request.Description), "description", "", "connection description");
  flags.Var(cli::NewStringValue(request.Connector), "connector", "", "connector name (e.g. kafka)");
  flags.Var(cli::NewStringValue(request.Type), "type", "", "connection type (source|sink)");
  flags.Var(cli::NewStringValue(request.StreamID), "stream-id", "", "stream id");
  flags.AddFlag(command::cobra_flags::NewCreatePropertiesFlag(request.Properties));
  AddSchemaAndCheckFlags(*command, *state);
  appconfig::AddDataPlaneBaseUrlFlag(*command);

  auto check = [state](const cli::Command&, const std::vector<std::string>&) -> core::Status {
    const auto& r = state->Request;
    // Example: --name a --connector kafka without --type fails with ErrCreateFieldsRequired.
    if (r.Name.empty() || r.Connector.empty() || r.Type.empty()) return core::Fail(ErrCreateFieldsRequired);
    return core::Ok();
  };
  command->RunE =
      NewRunFunc(WriteSkeleton(fs, std::move(configFactory), std::move(controlPlaneFactory),
                               std::move(dataPlaneFactory), std::move(check)),
                 [action = std::move(action), state, fs](cli::Command& cmd, const RunContext& run) -> core::Status {
                   // The resolved properties replace the parsed ones in the shared request, and a
                   // failure stops the run before the action.
                   auto properties = properties::NewPropertiesHandler(fs).HandleCreate(state->Request.Properties);
                   if (!properties) return core::Fail(properties.error());
                   state->Request.Properties = std::move(*properties);
                   return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, run.DataPlane, state->Request,
                                 state->SkipConnectivityCheck);
                 });
  return command;
}

std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory,
                                               appconfig::DataPlaneClientFactory dataPlaneFactory) {
  auto command = NewSubcommand("update <id>", "Update an existing connection");
  auto state = std::make_shared<WriteState<api::connection::UpdateConnectionRequest>>();
  // Set before any flag is bound, so parsed values land on the empty update instead of being
  // replaced by it.
  state->Request = emptyUpdate();
  auto& request = state->Request;
  // The accepted id is written through the captured state, which this callback keeps alive.
  command->Args = command::cobra_flags::AcceptExistingResource(
      *command, fs, request, [state](const std::string& id) { state->Request.Id = id; });
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainConnectionUpdatedFormat>());
  auto& flags = command->Flags();
  flags.Var(cli::NewStringValue(request.Name), "name", "", "connection name");
  flags.Var(cli::NewStringValue(request.Description), "description", "", "connection description");
  flags.Var(cli::NewStringValue(request.StreamID), "stream-id", "", "stream id");
  flags.AddFlagSet(command::cobra_flags::NewUpdatePropertiesFlags(request.Properties));
  AddSchemaAndCheckFlags(*command, *state);
  appconfig::AddDataPlaneBaseUrlFlag(*command);

  auto check = [state](const cli::Command&, const std::vector<std::string>&) -> core::Status {
    // Example: update c1 alone equals the empty update with id c1 and fails with
    // ErrNothingToUpdate.
    if (isNop(state->Request)) return core::Fail(ErrNothingToUpdate);
    return core::Ok();
  };
  command->RunE =
      NewRunFunc(WriteSkeleton(fs, std::move(configFactory), std::move(controlPlaneFactory),
                               std::move(dataPlaneFactory), std::move(check)),
                 [action = std::move(action), state, fs](cli::Command& cmd, const RunContext& run) -> core::Status {
                   auto properties = properties::NewPropertiesHandler(fs).HandleUpdate(state->Request.Properties);
                   if (!properties) return core::Fail(properties.error());
                   state->Request.Properties = std::move(*properties);
                   // UpdateImpl takes the request by value, so the action works on a copy and its
                   // schema merge leaves the shared state as parsed.
                   return action(fs, cmd.OutOrStdout(), *state->Format, run.ControlPlane, run.DataPlane, state->Request,
                                 state->SkipConnectivityCheck);
                 });
  return command;
}

}  // namespace velquarin::v1alpha2::connection
