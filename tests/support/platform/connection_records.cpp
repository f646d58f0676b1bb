/*
 * Builds connection and metrics bodies. CanonicalConnection passes the given fields through
 * CanonicalRecord in kConnectionKeys order, with DefaultValue filling the keys that are missing.
 * SeedConnection derives a fixed connection from its number by cycling kSeedKinds and kSeedStates,
 * then canonicalizes it with its creation time. StreamMetrics and LiveMetrics build metrics bodies
 * from rates multiplied by seconds.
 */
#include "support/platform/connection_records.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include <fmt/format.h>

namespace velquarin::testing {
namespace {

// The zero time stands for "never" in last_activated_time and in the runtime error's timestamp.
const core::Time kZeroTime{};
// Seeded connections are created an hour apart from here.
const core::Time kSeedEpoch = core::Time::FromUnix(1709283600);  // 2024-03-01T09:00:00Z

// The connection record's keys in order.
constexpr std::array kConnectionKeys = {
    RecordKey{"id", false},
    RecordKey{"name", false},
    RecordKey{"description", true},
    RecordKey{"connector", false},
    RecordKey{"type", false},
    RecordKey{"stream_id", true},
    RecordKey{"stream_mappings", true},
    RecordKey{"properties", true},
    RecordKey{"schema", true},
    RecordKey{"schema_v2", true},
    RecordKey{"target_state", false},
    RecordKey{"actual_state", false},
    RecordKey{"create_time", false},
    RecordKey{"update_time", false},
    RecordKey{"requested_tasks", false},
    RecordKey{"actual_tasks", false},
    RecordKey{"requested_task_size", false},
    RecordKey{"actual_task_size", false},
    RecordKey{"last_activated_time", false},
    RecordKey{"last_runtime_error", false},
    RecordKey{"metrics", false},
};

// Keys outside this set, such as states, times and task counts, are set only by the service
// itself.
const std::set<std::string, std::less<>> kWritableKeys = {
    "name", "description", "connector", "type", "stream_id", "stream_mappings", "properties", "schema", "schema_v2",
};

Json RuntimeError(const std::string& message, const core::Time& at) {
  Json error;
  error["message"] = message;
  error["timestamp"] = at.FormatRFC3339();
  return error;
}

// The values of a new stopped connection. Any key not listed here, such as "description", falls
// through to "".
Json DefaultValue(std::string_view key, const core::Time& now) {
  if (key == "target_state" || key == "actual_state") return "STOPPED";
  if (key == "create_time" || key == "update_time") return now.FormatRFC3339();
  if (key == "requested_tasks") return 1;
  if (key == "actual_tasks") return 0;
  if (key == "last_activated_time") return kZeroTime.FormatRFC3339();
  if (key == "last_runtime_error") return RuntimeError("", kZeroTime);
  if (key == "requested_task_size" || key == "actual_task_size" || key == "metrics") return nullptr;
  return "";
}

// Metrics of one stream plus the "_total" entry, as sources or sinks by the connection's type.
Json StreamMetrics(const Json& connection, double seconds, double bytes_per_second, double records_per_second,
                   const core::Time& at) {
  // Worked: type "sink" files the entry under "sinks" with direction "out"; any other type files
  // it under "sources" with "in".
  const bool sink = connection.value("type", "") == "sink";
  std::string stream = connection.value("stream_id", "");
  const Json mappings = connection.value("stream_mappings", Json::array());
  // The stream name comes from stream_id. Failing that, it comes from the first mapping's
  // stream_id, then from the connection's name, then from "stream".
  if (stream.empty() && mappings.is_array() && !mappings.empty() && mappings[0].is_object()) {
    stream = mappings[0].value("stream_id", "");
  }
  if (stream.empty()) stream = connection.value("name", "stream");
  const Json entry = SourceOrSinkMetrics(sink ? "out" : "in", seconds, bytes_per_second, records_per_second);
  Json metrics = EmptyMetrics(at);
  Json& side = metrics[sink ? "sinks" : "sources"];
  side[stream] = entry;
  // With a single stream, "_total" is the same entry as that stream's.
  side["_total"] = entry;
  return metrics;
}

struct SeedKind {
  std::string_view connector;
  std::string_view type;
  std::string_view property;
  std::string_view value;
};

// There are five kinds and six states, indexed by (n - 1) modulo each size, so the pairings repeat
// every 30 connections. Worked: n = 6 gives index 5, which pairs kafka source with target RUNNING
// and actual FAILED.
constexpr std::array kSeedKinds = {
    SeedKind{"kafka", "source", "bootstrap.servers", "kafka.internal:9092"},
    SeedKind{"mysql-cdc", "source", "database.hostname", "mysql.internal"},
    SeedKind{"snowflake", "sink", "snowflake.database", "ANALYTICS"},
    SeedKind{"postgres-cdc", "source", "database.hostname", "postgres.internal"},
    SeedKind{"kafka", "sink", "bootstrap.servers", "kafka.internal:9092"},
};

struct SeedState {
  std::string_view target;
  std::string_view actual;
};

constexpr std::array kSeedStates = {
    SeedState{"RUNNING", "RUNNING"}, SeedState{"STOPPED", "STOPPED"}, SeedState{"RUNNING", "STARTING"},
    SeedState{"RUNNING", "RUNNING"}, SeedState{"STOPPED", "STOPPED"}, SeedState{"RUNNING", "FAILED"},
};

Json SeedSchema() {
  return Json::parse(R"json({"fields":[
      {"kind":"physical","name":"id","type":"BIGINT"},
      {"kind":"physical","name":"payload","type":"STRING"},
      {"kind":"metadata","name":"ts","type":"TIMESTAMP_LTZ(3)","key":"timestamp"}],
    "constraints":{"primary_key":["id"]}})json");
}

}  // namespace

// Worked: "in" for 600 seconds at 2048 bytes and 16 records per second gives bytes_in_total
// 1228800 and records_in_total 9600.
Json SourceOrSinkMetrics(std::string_view direction, double seconds, double bytes_per_second,
                         double records_per_second) {
  Json m;
  m[fmt::format("bytes_{}_total", direction)] = bytes_per_second * seconds;
  m[fmt::format("bytes_{}_per_second", direction)] = bytes_per_second;
  m[fmt::format("records_{}_total", direction)] = records_per_second * seconds;
  m[fmt::format("records_{}_per_second", direction)] = records_per_second;
  return m;
}

bool IsWritableConnectionKey(const std::string& key) { return kWritableKeys.contains(key); }

Json CanonicalConnection(const Json& fields, const core::Time& now) {
  return CanonicalRecord(fields, kConnectionKeys, [&now](std::string_view key) { return DefaultValue(key, now); });
}

Json SeedConnection(int n, const std::string& id) {
  // n counts from 1, so index 0 is the first kind and state.
  const auto index = static_cast<std::size_t>(n - 1);
  const SeedKind& kind = kSeedKinds[index % kSeedKinds.size()];
  const SeedState& state = kSeedStates[index % kSeedStates.size()];
  const bool running = state.target == "RUNNING";
  // Connection n is created n - 1 hours after kSeedEpoch and updated 30 minutes later.
  const core::Time created = kSeedEpoch.Add(std::chrono::hours(n - 1));
  const core::Time updated = created.Add(std::chrono::minutes(30));

  Json fields;
  fields["id"] = id;
  fields["name"] = Numbered("connection-", static_cast<std::uint64_t>(n));
  // Odd n gets a description and even n a schema_v2. Multiples of 10 use stream_mappings instead
  // of stream_id. Multiples of 4 carry stored metrics.
  if (n % 2 == 1) fields["description"] = fmt::format("seeded {} {}", kind.connector, kind.type);
  fields["connector"] = kind.connector;
  fields["type"] = kind.type;
  const std::string stream = Numbered("stream-", static_cast<std::uint64_t>(n));
  if (n % 10 == 0) {
    Json mapping;
    mapping["stream_id"] = stream;
    mapping["external_resource_specifier"] = {{"table-name", fmt::format("table_{}", n)}};
    fields["stream_mappings"] = Json::array({mapping});
  } else {
    fields["stream_id"] = stream;
  }
  fields["properties"] = {{std::string(kind.property), std::string(kind.value)}};
  if (n % 2 == 0) fields["schema_v2"] = SeedSchema();
  fields["target_state"] = state.target;
  fields["actual_state"] = state.actual;
  fields["create_time"] = created.FormatRFC3339();
  fields["update_time"] = updated.FormatRFC3339();
  // Worked: n = 3 has target RUNNING and actual STARTING. It asks for 2 tasks but has 0, because
  // actual_tasks is 2 only when actually RUNNING.
  fields["requested_tasks"] = running ? 2 : 1;
  fields["actual_tasks"] = state.actual == "RUNNING" ? 2 : 0;
  if (running) {
    fields["requested_task_size"] = "small";
    fields["actual_task_size"] = "small";
    fields["last_activated_time"] = updated.FormatRFC3339();
  }
  if (state.actual == "FAILED") fields["last_runtime_error"] = RuntimeError("task exited: connection refused", updated);
  // The metrics read type and stream from the fields built so far, so they must be computed after
  // those keys are set.
  if (n % 4 == 0) fields["metrics"] = StreamMetrics(fields, 600, 2048, 16, updated);
  return CanonicalConnection(fields, created);
}

Json EmptyMetrics(const core::Time& now) {
  Json metrics;
  metrics["sources"] = Json::object();
  metrics["sinks"] = Json::object();
  metrics["additional"] = Json::object();
  metrics["update_time"] = now.FormatRFC3339();
  return metrics;
}

double SecondsRunning(const Json& resource, const core::Time& now) {
  const auto activated = core::Time::ParseRFC3339(resource.value("last_activated_time", ""));
  // A missing, unparseable, zero or not-yet-past activation counts as 1 second.
  if (!activated || activated->IsZero() || !activated->Before(now)) return 1;
  // Worked: activated 90 seconds before now gives 90. Under a second rounds down to 0 and is
  // raised to 1.
  return std::max(1.0,
                  static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(now.Sub(*activated)).count()));
}

Json LiveMetrics(const Json& connection, const core::Time& now) {
  if (connection.value("actual_state", "") != "RUNNING") return EmptyMetrics(now);
  // Fixed rates: after 100 seconds running, bytes total 320000 and records total 1250.
  return StreamMetrics(connection, SecondsRunning(connection, now), 3200, 12.5, now);
}

}  // namespace velquarin::testing
