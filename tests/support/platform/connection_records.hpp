#pragma once
// Connection and metrics bodies as the platform writes them: keys in the
// record's order, empty optional keys left out, times in RFC 3339.

#include <string>
#include <string_view>

#include "core/time.hpp"
#include "support/platform/wire.hpp"

namespace velquarin::testing {

// The keys a create request sets and an update may change.
bool IsWritableConnectionKey(const std::string& key);

// A full connection: the keys of `fields` in record order, defaults of a new
// stopped connection created at `now` for the keys it lacks.
Json CanonicalConnection(const Json& fields, const core::Time& now);

// Seeded connection number n (from 1): connector, type, states, schema and
// stored metrics vary with n; times are fixed.
Json SeedConnection(int n, const std::string& id);

// One source ("in") or sink ("out") entry: rates and the totals after `seconds`.
Json SourceOrSinkMetrics(std::string_view direction, double seconds, double bytes_per_second,
                         double records_per_second);

// Metrics with no source and no sink.
Json EmptyMetrics(const core::Time& now);
// Whole seconds since the resource's last_activated_time, at least 1.
double SecondsRunning(const Json& resource, const core::Time& now);
// Metrics of a running connection that grow with its uptime; empty ones for
// a connection that is not running.
Json LiveMetrics(const Json& connection, const core::Time& now);

}  // namespace velquarin::testing
