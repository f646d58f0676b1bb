// Metrics tokens and the data plane's live metrics of a pipeline.

#include "support/platform/connection_records.hpp"
#include "support/platform/pipelines.hpp"

namespace velquarin::testing {
namespace {

// A pipeline that runs reads from its sources and writes to its sinks at a
// steady rate since it was activated.
Json PipelineLiveMetrics(const Json& pipeline, const core::Time& now) {
  if (pipeline.value("actual_state", "") != "RUNNING") return EmptyMetrics(now);
  const double seconds = SecondsRunning(pipeline, now);
  Json metrics = EmptyMetrics(now);
  metrics["sources"]["_total"] = SourceOrSinkMetrics("in", seconds, 4096, 32);
  metrics["sinks"]["_total"] = SourceOrSinkMetrics("out", seconds, 2048, 16);
  return metrics;
}

}  // namespace

void PipelineService::SetLiveMetrics(const std::string& id, Json metrics) {
  std::lock_guard lock(mutex_);
  live_metrics_[id] = std::move(metrics);
}

Reply PipelineService::MetricsToken(const Call& call) { return IssueGrant(call, kMetricsPurpose); }

Reply PipelineService::Metrics(const Call& call) const {
  return ServeMetrics(call, live_metrics_, PipelineLiveMetrics);
}

}  // namespace velquarin::testing
