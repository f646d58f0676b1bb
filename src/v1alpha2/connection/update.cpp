/*
 * Runs connection update. Flags and the resource file fill one shared request, and a check rejects
 * a request that changes nothing. Properties are then resolved through the file system. After that
 * the action runs; UpdateConnection, one such action, merges the schema, runs the connectivity
 * check and sends the update. The request reaches the action as a copy, so the schema merge leaves
 * the command's state as parsed.
 */
#include "v1alpha2/connection/update.hpp"

#include "appconfig/flags.hpp"
#include "cli/value.hpp"
#include "command/cobra_flags/cobra_flags.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"
#include "v1alpha2/connection/definition.hpp"
#include "v1alpha2/connection/format.hpp"
#include "v1alpha2/connection/properties/properties.hpp"
#include "v1alpha2/schema/schema.hpp"

namespace velquarin::v1alpha2::connection {

namespace api = velquarin::service::v1alpha2;

core::Status UpdateConnection(const util::fs::FileSystemPtr& /*fs*/, std::ostream& out, formats::OutputFormat& format,
                              const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                              api::connection::UpdateConnectionRequest request, bool skipConnectivityCheck) {
  const auto connections = api::connection::NewControlPlaneClient(controlPlane);
  // Only a request that carries schema changes costs the extra read of the stored connection, and
  // a failed read ends the update before any check.
  if (request.SchemaV2) {
    auto stored = connections->GetWithSchemaV2(request.Id, "basic");
    if (!stored) return core::Fail(stored.error());
    request.SchemaV2 = schema::MergeChanges(stored->SchemaV2, request.SchemaV2);
  }
  // With the check skipped, no data-plane call is made. A failed token request or a failed check
  // returns before the control plane is changed.
  if (!skipConnectivityCheck) {
    if (auto checked = CheckConnectivity(dataPlane, connections->GetUpdateConnectivityCheckToken(request.Id, request));
        !checked) {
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
  // The id is copied in so that it alone never makes the two differ. With no flag given, both hold
  // the same present, empty properties and compare equal.
  empty.Id = request.Id;
  return request == empty;
}

std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, const Factories& factories) {
  auto command = NewSubcommand("update <id>", "Update an existing connection");
  auto state = std::make_shared<WriteState<api::connection::UpdateConnectionRequest>>();
  // Assigned at construction, before parsing, so parsed flag values are written over the empty
  // update instead of being erased by it.
  state->Request = emptyUpdate();
  auto& request = state->Request;
  // The id from the argument or resource file is written through the captured state, and the Args
  // callback keeps that state alive.
  command->Args = command::cobra_flags::AcceptExistingResource(
      *command, factories.Fs(), request, [state](const std::string& id) { state->Request.Id = id; });
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainConnectionUpdatedFormat>());
  auto& flags = command->Flags();
  flags.Var(cli::NewStringValue(request.Name), "name", "", "connection name");
  flags.Var(cli::NewStringValue(request.Description), "description", "", "connection description");
  flags.Var(cli::NewStringValue(request.StreamID), "stream-id", "", "stream id");
  flags.AddFlagSet(command::cobra_flags::NewUpdatePropertiesFlags(request.Properties));
  AddSchemaAndCheckFlags(*command, *state);
  appconfig::AddDataPlaneBaseUrlFlag(*command);

  // Example: update c1 with no flags equals the empty update with id c1 and fails with
  // ErrNothingToUpdate; adding --name x lets it pass.
  auto check = [state](const cli::Command&, const std::vector<std::string>&) -> core::Status {
    if (isNop(state->Request)) return core::Fail(ErrNothingToUpdate);
    return core::Ok();
  };
  command->RunE = NewRunFunc(factories, Clients::BothPlanes, std::move(check),
                             [action = std::move(action), state, fs = factories.Fs()](
                                 cli::Command& cmd, const RunContext& run) -> core::Status {
                               // A failed resolution stops the run before the action, and the
                               // resolved properties replace the parsed ones in the shared
                               // request.
                               auto properties =
                                   properties::NewPropertiesHandler(fs).HandleUpdate(state->Request.Properties);
                               if (!properties) return core::Fail(properties.error());
                               state->Request.Properties = std::move(*properties);
                               return action(fs, cmd.OutOrStdout(), *state->Format, run.ControlPlane, run.DataPlane,
                                             state->Request, state->SkipConnectivityCheck);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::connection
