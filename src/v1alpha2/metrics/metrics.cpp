/*
 * Picks the metrics a get command shows: either the data plane's live numbers, fetched with a
 * token, or the ones carried on the record. Any failure is reduced to a warning.
 */
#include "v1alpha2/metrics/metrics.hpp"

#include "util/terminal.hpp"

namespace velquarin::v1alpha2::metrics {

bool IsEmpty(const std::optional<Metrics>& metrics) {
  return !metrics || (metrics->Sources.empty() && metrics->Sinks.empty());
}

core::Result<std::optional<Metrics>> DataPlaneMetricsFetcher::Fetch() const {
  // A resource that is not running never reaches the data plane; the record's metrics are returned
  // even when absent.
  if (ResourceState != service::v1alpha2::ActualObjectStateRunning) return FallbackMetrics;
  auto live = RawFetch();
  if (live && !IsEmpty(*live)) return live;
  // Example: running, the live call fails, and the record has a sink entry, so the record's
  // metrics are returned.
  if (!IsEmpty(FallbackMetrics)) return FallbackMetrics;
  return live;
}

core::Result<std::optional<Metrics>> DataPlaneMetricsFetcher::RawFetch() const {
  auto grant = GetToken();
  if (!grant) return core::Fail(grant.error().Wrap("error authorizing metrics request"));
  auto metrics = GetMetrics(*grant);
  if (!metrics) return core::Fail(metrics.error().Wrap("error fetching metrics"));
  return std::optional<Metrics>(std::move(*metrics));
}

std::optional<Metrics> DataPlaneMetricsFetcher::FetchOrWarn(std::ostream& err) const {
  auto fetched = Fetch();
  if (fetched) return std::move(*fetched);
  err << util::WarningLine(fetched.error().message());
  err.flush();
  return std::nullopt;
}

}  // namespace velquarin::v1alpha2::metrics
