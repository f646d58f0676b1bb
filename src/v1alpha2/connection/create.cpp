/*
 * Creates a connection. NewCreateCommand binds flags and --file into a shared WriteState request.
 * The check step rejects a request missing name, connector or type. The run step resolves
 * properties and then calls the action. CreateConnection optionally runs the connectivity check
 * with a grant for the very request it is about to send, and only then asks the control plane to
 * create it.
 */
#include "v1alpha2/connection/create.hpp"

#include "appconfig/flags.hpp"
#include "cli/value.hpp"
#include "command/cobra_flags/cobra_flags.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"
#include "v1alpha2/connection/definition.hpp"
#include "v1alpha2/connection/format.hpp"
#include "v1alpha2/connection/properties/properties.hpp"

namespace velquarin::v1alpha2::connection {

namespace api = velquarin::service::v1alpha2;

core::Status CreateConnection(std::ostream& out, formats::OutputFormat& format,
                              const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                              const api::connection::CreateConnectionRequest& request, bool skipConnectivityCheck) {
  const auto connections = api::connection::NewControlPlaneClient(controlPlane);
  if (!skipConnectivityCheck) {
    // The grant is requested for the same request that is created below. A failed grant or check
    // returns before Create, so nothing is created.
    if (auto checked = CheckConnectivity(dataPlane, connections->GetCreateConnectivityCheckToken(request)); !checked) {
      return checked;
    }
  }
  auto created = connections->Create(request);
  if (!created) return core::Fail(created.error());
  // Only the created connection goes to the output format.
  return format.Format(out, *created);
}

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, const Factories& factories) {
  auto command = NewSubcommand("create", "Create a new connection", {"new"});
  auto state = std::make_shared<WriteState<api::connection::CreateConnectionRequest>>();
  auto& request = state->Request;
  // Flags bind directly into the request's fields, so the definition is complete before check
  // runs.
  command::cobra_flags::AcceptNewResource(*command, factories.Fs(), request);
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
    // Only these three fields are required; stream and schema fields may be empty.
    if (r.Name.empty() || r.Connector.empty() || r.Type.empty()) return core::Fail(ErrCreateFieldsRequired);
    return core::Ok();
  };
  command->RunE = NewRunFunc(factories, Clients::BothPlanes, std::move(check),
                             [action = std::move(action), state, fs = factories.Fs()](
                                 cli::Command& cmd, const RunContext& run) -> core::Status {
                               // Properties are resolved at run time, after the check, and the
                               // result replaces the flag values in the shared request before the
                               // action sees it.
                               auto properties =
                                   properties::NewPropertiesHandler(fs).HandleCreate(state->Request.Properties);
                               if (!properties) return core::Fail(properties.error());
                               state->Request.Properties = std::move(*properties);
                               return action(cmd.OutOrStdout(), *state->Format, run.ControlPlane, run.DataPlane,
                                             state->Request, state->SkipConnectivityCheck);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::connection
