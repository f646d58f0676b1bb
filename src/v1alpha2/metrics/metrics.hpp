#pragma once
// The live-metrics policy of the get commands: a running resource shows what
// the data plane reports now, unless that is empty and the record already
// carries metrics of its own.

#include <functional>
#include <optional>
#include <ostream>

#include "core/error.hpp"
#include "sdk/service/v1alpha2/common/data_plane.hpp"
#include "sdk/service/v1alpha2/metrics.hpp"
#include "sdk/service/v1alpha2/states.hpp"

namespace velquarin::v1alpha2::metrics {

using service::v1alpha2::Metrics;
using service::v1alpha2::common::DataPlaneRequestAndToken;

// Absent, or without any source and sink entry; additional values and the
// update time do not count.
[[nodiscard]] bool IsEmpty(const std::optional<Metrics>& metrics);

// Built by the caller for one resource and used once.
struct DataPlaneMetricsFetcher {
  service::v1alpha2::ActualObjectState ResourceState = service::v1alpha2::ActualObjectStateUnknown;
  // What came with the resource record.
  std::optional<Metrics> FallbackMetrics;
  std::function<core::Result<DataPlaneRequestAndToken>()> GetToken;
  std::function<core::Result<Metrics>(const DataPlaneRequestAndToken&)> GetMetrics;

  // Live metrics when the resource runs and they are not empty; else the
  // fallback when that is not empty (a failure is then dropped); else the
  // live result as it came: empty metrics, or the failure.
  [[nodiscard]] core::Result<std::optional<Metrics>> Fetch() const;
  // One token request and one metrics request, whatever the state.
  [[nodiscard]] core::Result<std::optional<Metrics>> RawFetch() const;
  // Fetch, for a get command: the metrics to show, absent after a failure,
  // which is written to err as one "WARN: " line (a failed write is passed
  // over: the record is still worth showing).
  [[nodiscard]] std::optional<Metrics> FetchOrWarn(std::ostream& err) const;
};

}  // namespace velquarin::v1alpha2::metrics
