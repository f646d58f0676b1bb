/*
 * Fetches one pipeline in full from the control plane and, when the dp-metrics feature is on,
 * replaces its metrics with what the data plane reports before the format writes it. The command
 * forwards the id, the --version value and the feature flags to the action. Trouble getting live
 * metrics goes to err through FetchOrWarn, not into the returned status.
 */
#include "v1alpha2/pipeline/get.hpp"

#include "sdk/service/v1alpha2/pipeline/service.hpp"
#include "v1alpha2/metrics/metrics.hpp"
#include "v1alpha2/pipeline/format.hpp"
#include "v1alpha2/pipeline/target.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::pipeline {

namespace api = velquarin::service::v1alpha2::pipeline;

core::Status GetPipeline(std::ostream& out, std::ostream& err, formats::OutputFormat& format,
                         const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                         const std::string& id, const std::string& version, const features::Features& featureFlags) {
  const auto pipelines = api::NewControlPlaneClient(controlPlane);
  auto pipeline = pipelines->Get(id, version, "full");
  if (!pipeline) return core::Fail(pipeline.error());

  // The fetcher looks at the state itself: a pipeline that does not run keeps its own metrics.
  if (featureFlags.Enabled(features::DpMetrics)) {
    const auto dataPlanePipelines = api::NewDataPlaneClient(dataPlane);
    // The token and metrics callbacks capture both clients, id and version by reference, which
    // holds because FetchOrWarn runs them before this function returns.
    const metrics::DataPlaneMetricsFetcher fetcher{
        .ResourceState = pipeline->ActualState,
        .FallbackMetrics = pipeline->Metrics,
        .GetToken = [&] { return pipelines->GetMetricsToken(id, version); },
        .GetMetrics =
            [&](const metrics::DataPlaneRequestAndToken& grant) {
              return dataPlanePipelines->GetMetrics(id, version, grant);
            },
    };
    pipeline->Metrics = fetcher.FetchOrWarn(err);
  }
  return format.Format(out, *pipeline);
}

std::unique_ptr<cli::Command> NewGetCommand(GetImpl action, const Factories& factories,
                                            std::shared_ptr<const features::Features> featureFlags) {
  auto command = NewSubcommand("get <id>", "Get the definition for a pipeline", {"show"});
  auto state = AcceptExistingPipeline(*command, factories.Fs());
  AddOverrideFlags(*command);
  AddOutputFlag(*command, state->Format, std::make_shared<PlainPipelineGetFormat>());
  // The flag's storage is captured by reference below, so its value is read when the command runs,
  // after flag parsing has set it.
  std::string& version = AddVersionFlag(*command);
  command->RunE = NewRunFunc(factories, Clients::BothPlanes,
                             [action = std::move(action), state, &version, featureFlags = std::move(featureFlags)](
                                 cli::Command& cmd, const RunContext& run) {
                               // The id is the one AcceptExistingPipeline stored in the state's
                               // record.
                               return action(cmd.OutOrStdout(), cmd.ErrOrStderr(), *state->Format, run.ControlPlane,
                                             run.DataPlane, state->Record.Id, version, *featureFlags);
                             });
  return command;
}

}  // namespace velquarin::v1alpha2::pipeline
