/*
 * Plain metric records decoded from the data-plane metrics call and carried optionally inside a
 * pipeline. Every counter is a double that defaults to 0, and each member maps to a snake_case
 * wire name in its Codec.
 */
#pragma once
// Live rates and totals of a connection's or pipeline's sources and sinks. The
// entry "_total" of Sources and Sinks is the sum over all of them.

#include <map>
#include <string>

#include "core/codec/record.hpp"
#include "core/time.hpp"

namespace velquarin::service::v1alpha2 {

struct SourceMetrics {
  double BytesInTotal = 0;
  double BytesInPerSecond = 0;
  double RecordsInTotal = 0;
  double RecordsInPerSecond = 0;

  static constexpr auto Codec() {
    return codec::Record("v1alpha2.SourceMetrics", codec::Field("bytes_in_total", &SourceMetrics::BytesInTotal),
                         codec::Field("bytes_in_per_second", &SourceMetrics::BytesInPerSecond),
                         codec::Field("records_in_total", &SourceMetrics::RecordsInTotal),
                         codec::Field("records_in_per_second", &SourceMetrics::RecordsInPerSecond));
  }
};

struct SinkMetrics {
  double BytesOutTotal = 0;
  double BytesOutPerSecond = 0;
  double RecordsOutTotal = 0;
  double RecordsOutPerSecond = 0;

  static constexpr auto Codec() {
    return codec::Record("v1alpha2.SinkMetrics", codec::Field("bytes_out_total", &SinkMetrics::BytesOutTotal),
                         codec::Field("bytes_out_per_second", &SinkMetrics::BytesOutPerSecond),
                         codec::Field("records_out_total", &SinkMetrics::RecordsOutTotal),
                         codec::Field("records_out_per_second", &SinkMetrics::RecordsOutPerSecond));
  }
};

// Sources and Sinks map each name to its record. Additional holds further numeric values keyed by
// name, and UpdateTime is the timestamp the record carries.
struct Metrics {
  codec::Map<SourceMetrics> Sources;
  codec::Map<SinkMetrics> Sinks;
  codec::Map<double> Additional;
  core::Time UpdateTime;

  static constexpr auto Codec() {
    return codec::Record("v1alpha2.Metrics", codec::Field("sources", &Metrics::Sources),
                         codec::Field("sinks", &Metrics::Sinks), codec::Field("additional", &Metrics::Additional),
                         codec::Field("update_time", &Metrics::UpdateTime));
  }
};

}  // namespace velquarin::service::v1alpha2
