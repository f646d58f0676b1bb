/*
 * Fetches one connection from the control plane and prints it through the chosen output format,
 * and builds the "get <id>" command that runs this with clients for both planes. GetConnection
 * asks for the connection with its v2 schema. When the DpMetrics feature is on and the connection
 * is running, it replaces the connection's metrics with whatever a data-plane fetcher returns.
 * NewGetCommand keeps the format and the resolved connection record in shared state that the run
 * function reads once flags are parsed.
 */
#include "v1alpha2/connection/get.hpp"

#include "sdk/service/v1alpha2/connection/client.hpp"
#include "v1alpha2/connection/format.hpp"
#include "v1alpha2/connection/target.hpp"
#include "v1alpha2/metrics/metrics.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {

namespace api = velquarin::service::v1alpha2;

core::Status GetConnection(std::ostream& out, std::ostream& err, formats::OutputFormat& format,
                           const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                           const std::string& id, const features::Features& featureFlags) {
  const auto connections = api::connection::NewControlPlaneClient(controlPlane);
  // A failed lookup returns its error before anything is written to out.
  auto connection = connections->GetWithSchemaV2(id, "full");
  if (!connection) return core::Fail(connection.error());

  // Both conditions must hold before the data plane is contacted; otherwise the metrics print as
  // the control plane returned them.
  if (featureFlags.Enabled(features::DpMetrics) && connection->ActualState == api::ActualObjectStateRunning) {
    const auto dataPlaneConnections = api::connection::NewDataPlaneClient(dataPlane);
    // The token comes from the control plane and is then handed to the data plane. The lambdas
    // capture by reference, so the fetcher must not outlive this block.
    const metrics::DataPlaneMetricsFetcher fetcher{
        .ResourceState = connection->ActualState,
        .FallbackMetrics = connection->Metrics,
        .GetToken = [&] { return connections->GetMetricsToken(id); },
        .GetMetrics =
            [&](const metrics::DataPlaneRequestAndToken& grant) { return dataPlaneConnections->GetMetrics(id, grant); },
    };
    // The result of FetchOrWarn overwrites the control-plane metrics; its warnings go to err,
    // never to out.
    connection->Metrics = fetcher.FetchOrWarn(err);
  }
  return format.Format(out, *connection);
}

std::unique_ptr<cli::Command> NewGetCommand(GetImpl action, const Factories& factories,
                                            std::shared_ptr<const features::Features> featureFlags) {
  auto command = NewSubcommand("get <id>", "Get a connection");
  // The id sent to the service is state->Record.Id, read at run time, not the raw argument.
  auto state = AcceptExistingConnection(*command, factories.Fs());
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainConnectionGetFormat>());
  // BothPlanes is needed because GetConnection may call the data plane. The shared feature flags
  // are moved into the lambda, so they live as long as the command.
  command->RunE = NewRunFunc(factories, Clients::BothPlanes,
                             [action = std::move(action), state, featureFlags = std::move(featureFlags)](
                                 cli::Command& cmd, const RunContext& run) {
                               return action(cmd.OutOrStdout(), cmd.ErrOrStderr(), *state->Format, run.ControlPlane,
                                             run.DataPlane, state->Record.Id, *featureFlags);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::connection
