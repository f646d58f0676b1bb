// The connection commands of the built program against the stateful fake
// platform, with the configuration and auth files in a temporary home.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "machine.hpp"

namespace velquarin::e2e {
namespace {

using velquarin::testing::EmptyReply;
using velquarin::testing::ErrorReply;
using velquarin::testing::Json;
using velquarin::testing::JsonReply;
using velquarin::testing::PlatformOptions;
using velquarin::testing::RecordedRequest;
using velquarin::testing::Reply;
using velquarin::testing::StatefulPlatform;

// The fake starts with count stored connections. The tests below show them with ids conn-0001
// onward.
PlatformOptions Seeded(int count) {
  PlatformOptions options;
  options.seed = count;
  return options;
}

// The properties hold '<' and '&', and update_time carries an offset. The outputs below show both
// unchanged.
const Json kRoadConnection = {
    {"id", "conn-road"},
    {"name", "orders"},
    {"connector", "kafka"},
    {"type", "source"},
    {"stream_id", "orders-stream"},
    {"properties", {{"bootstrap.servers", "kafka:9092"}, {"group.id", "<velquarin & co>"}}},
    {"create_time", "2024-03-01T09:00:00Z"},
    {"update_time", "2024-03-01T10:30:00+01:00"},
};

// Besides the inserted fields, the output holds the rest of the connection's fields: states
// STOPPED, requested_tasks 1, null sizes and metrics, and zero times.
TEST(ConnectionE2E, GetAsJsonFollowsTheRoadOfOneRequest) {
  Machine m;
  m.platform.Connections().Insert(kRoadConnection);
  const Outcome outcome = m.Run({"connection", "get", "conn-road", "--output", "json"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            "{\n"
            "    \"id\": \"conn-road\",\n"
            "    \"name\": \"orders\",\n"
            "    \"connector\": \"kafka\",\n"
            "    \"type\": \"source\",\n"
            "    \"stream_id\": \"orders-stream\",\n"
            "    \"properties\": {\n"
            "        \"bootstrap.servers\": \"kafka:9092\",\n"
            "        \"group.id\": \"<velquarin & co>\"\n"
            "    },\n"
            "    \"target_state\": \"STOPPED\",\n"
            "    \"actual_state\": \"STOPPED\",\n"
            "    \"create_time\": \"2024-03-01T09:00:00Z\",\n"
            "    \"update_time\": \"2024-03-01T10:30:00+01:00\",\n"
            "    \"requested_tasks\": 1,\n"
            "    \"actual_tasks\": 0,\n"
            "    \"requested_task_size\": null,\n"
            "    \"actual_task_size\": null,\n"
            "    \"last_activated_time\": \"0001-01-01T00:00:00Z\",\n"
            "    \"last_runtime_error\": {\n"
            "        \"message\": \"\",\n"
            "        \"timestamp\": \"0001-01-01T00:00:00Z\"\n"
            "    },\n"
            "    \"metrics\": null\n"
            "}\n");

  const auto requests = m.Requests();
  // Only one request: with no features given, get asks for no metrics.
  ASSERT_EQ(requests.size(), 1u) << ::testing::PrintToString(Lines(requests));
  const RecordedRequest& get = requests[0];
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.path, "/v1alpha2/connections/conn-road");
  // get always asks for the v2 schema and the full view.
  EXPECT_EQ(get.query, "response_schema_v=v2&view=full");
  // kBearer and kUserAgent come from machine.hpp.
  EXPECT_EQ(get.header.Get("Authorization"), kBearer);
  EXPECT_EQ(get.header.Get("User-Agent"), kUserAgent);
  EXPECT_EQ(get.header.Get("Accept"), "application/json");
}

// Without a data-plane URL in the profile, get asks the account service for
// the data plane's host first; "localhost:PORT" is reached over plain http.
TEST(ConnectionE2E, DataPlaneHostComesFromTheAccount) {
  Machine m;
  // Without the URL, get has to ask the account for the data plane's host.
  m.WriteConfig(/*withDataPlaneUrl=*/false);
  const std::string id = m.platform.Connections().Insert(
      {{"name", "live"}, {"connector", "kafka"}, {"type", "source"}, {"actual_state", "RUNNING"}});
  // The second argument switches on the dp-metrics feature. The running connection then gets live
  // metrics.
  const Outcome outcome = m.Run({"connection", "get", id, "-o", "json"}, "dp-metrics");
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.err, "");

  const auto requests = m.Requests();
  // The account comes before the connection, and the metrics token before the metrics call.
  ASSERT_EQ(Lines(requests), (std::vector<std::string>{
                                 "GET /v1alpha2/accounts/acme",
                                 "GET /v1alpha2/connections/" + id + "?response_schema_v=v2&view=full",
                                 "POST /v1alpha2/connections/" + id + "/metrics/token",
                                 "POST /v1alpha2/connections/" + id + "/metrics",
                             }));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].header.Get("Authorization"), kBearer) << i;
    EXPECT_EQ(requests[i].header.Get("Host"), "127.0.0.1:" + std::to_string(m.platform.Port())) << i;
  }
  const RecordedRequest& metrics = requests[3];
  // Only the metrics call goes to the data plane's host. It differs from the control plane's Host
  // in name but not in port.
  EXPECT_EQ(metrics.header.Get("Host"), m.platform.DataPlaneHostname());
  EXPECT_EQ(m.platform.DataPlaneHostname(), "localhost:" + std::to_string(m.platform.Port()));
  EXPECT_EQ(metrics.header.Get("User-Agent"), kUserAgent);
  EXPECT_NE(metrics.header.Get("Authorization"), kBearer);  // the grant's token, not the user's
  EXPECT_TRUE(metrics.header.Get("Authorization").starts_with("Bearer ")) << metrics.header.Get("Authorization");

  const auto doc = JsonDocuments(outcome.out);
  ASSERT_EQ(doc.size(), 1u);
  // A positive total shows the live metrics reached the output.
  EXPECT_GT(doc[0]["metrics"]["sources"]["_total"]["records_in_total"].get<double>(), 0) << outcome.out;
}

// Only get needs the data plane: the others run while the account service,
// and with it the data plane's address, is out of reach.
TEST(ConnectionE2E, OnlyGetLooksUpTheDataPlane) {
  // Two connections, so conn-0001 exists for the commands below.
  Machine m(Seeded(2));
  m.WriteConfig(/*withDataPlaneUrl=*/false);
  // kAlways makes every account lookup fail, not just the next one.
  m.platform.Faults().FailNext("GET", "/v1alpha2/accounts/{account}", ErrorReply(500, "accounts are down", {}),
                               velquarin::testing::FaultSwitches::kAlways);
  const Outcome get = m.Run({"connection", "get", "conn-0001"});
  EXPECT_EQ(get.status, 1);
  EXPECT_EQ(get.out, "Error: 500: accounts are down\n");
  // get stops at the account lookup and never asks for the connection.
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{"GET /v1alpha2/accounts/acme"});

  // Starts the request count afresh for the four commands below.
  m.platform.Server().ClearRequests();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"connection", "list"}, std::vector<std::string>{"connection", "activate", "conn-0001"},
        std::vector<std::string>{"connection", "deactivate", "conn-0001"},
        std::vector<std::string>{"connection", "delete", "conn-0001"}}) {
    const Outcome outcome = m.Run(args);
    EXPECT_TRUE(Succeeded(outcome)) << args[1];
  }
  for (const auto& line : Lines(m.Requests())) EXPECT_FALSE(line.starts_with("GET /v1alpha2/accounts")) << line;
  // One request per command, none of them to the account service.
  EXPECT_EQ(m.Requests().size(), 4u);
}

TEST(ConnectionE2E, GetPrintsYamlAndThePlainView) {
  Machine m;
  m.platform.Connections().Insert(kRoadConnection);
  // conn is accepted as the group's name.
  const Outcome yaml = m.Run({"conn", "get", "conn-road", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(yaml));
  // In YAML, '<' and '&' stay unquoted, while the empty message is quoted.
  EXPECT_EQ(yaml.out,
            "id: conn-road\n"
            "name: orders\n"
            "connector: kafka\n"
            "type: source\n"
            "stream_id: orders-stream\n"
            "properties:\n"
            "    bootstrap.servers: kafka:9092\n"
            "    group.id: <velquarin & co>\n"
            "target_state: STOPPED\n"
            "actual_state: STOPPED\n"
            "create_time: 2024-03-01T09:00:00Z\n"
            "update_time: 2024-03-01T10:30:00+01:00\n"
            "requested_tasks: 1\n"
            "actual_tasks: 0\n"
            "requested_task_size: null\n"
            "actual_task_size: null\n"
            "last_activated_time: 0001-01-01T00:00:00Z\n"
            "last_runtime_error:\n"
            "    message: \"\"\n"
            "    timestamp: 0001-01-01T00:00:00Z\n"
            "metrics: null\n");

  // With no -o flag, the plain view is printed, just as with -o plain.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"connection", "get", "conn-road"},
        std::vector<std::string>{"connection", "get", "conn-road", "-o", "plain"}}) {
    const Outcome plain = m.Run(args);
    ASSERT_TRUE(Succeeded(plain));
    EXPECT_EQ(plain.err, "");
    // Labels are padded to one column and missing values show as "-". Properties are indented
    // under their heading, and schema has no rows here.
    EXPECT_EQ(plain.out,
              "orders\n"
              "  id                       conn-road\n"
              "  description              -\n"
              "  connector                kafka\n"
              "  type                     source\n"
              "  stream id                orders-stream\n"
              "  schema\n"
              "  properties\n"
              "    bootstrap.servers      kafka:9092\n"
              "    group.id               <velquarin & co>\n"
              "  target state             STOPPED\n"
              "  actual state             STOPPED\n"
              "  requested tasks          1\n"
              "  actual tasks             0\n"
              "  requested task size      -\n"
              "  actual task size         -\n"
              "  create time              2024-03-01T09:00:00Z\n"
              "  update time              2024-03-01T10:30:00+01:00\n"
              "  last runtime error       -\n"
              "  metrics                  -\n");
  }
}

// Metrics as the platform stores or serves them, told apart by the records total.
Json MetricsWithTotal(double recordsTotal) {
  // Only sources._total.records_in_total is set. Stored metrics (7) and live ones (42) can then be
  // told apart by that number.
  Json side = {{"_total", {{"records_in_total", recordsTotal}}}};
  return {{"sources", side},
          {"sinks", Json::object()},
          {"additional", Json::object()},
          {"update_time", "2024-03-01T12:00:00Z"}};
}
// Sources and sinks are empty although additional is not. The cases below treat such metrics as
// empty.
Json EmptyMetrics() {
  return {{"sources", Json::object()},
          {"sinks", Json::object()},
          {"additional", {{"lag", 1}}},
          {"update_time", "2024-03-01T12:00:00Z"}};
}

// The total of the metrics stored on the record.
constexpr double kStored = 7;
// The total of the metrics the data plane serves.
constexpr double kLive = 42;

struct MetricsCase {
  std::string name;
  // Passed to Run as the feature setting; nullopt gives none.
  std::optional<std::string> features;
  // The record's actual_state. Only RUNNING leads to the data plane.
  std::string state;
  bool stored;               // the record carries non-empty metrics
  std::optional<Json> live;  // what the data plane serves; nullopt: its own
  // The metrics token request fails once with 503.
  bool tokenFails;
  // Expected:
  bool asksDataPlane;           // a metrics token is requested
  std::optional<double> total;  // the records total shown; nullopt: none or empty
  bool emptyShown = false;      // empty metrics shown (not null)
  std::string err = {};
};

class LiveMetrics : public ::testing::TestWithParam<MetricsCase> {};

// The record always has target_state RUNNING. Only actual_state, the stored metrics and the
// features vary.
TEST_P(LiveMetrics, FollowThePolicy) {
  const MetricsCase& c = GetParam();
  Machine m;
  // clang-format off
  Json fields = {{"id", "conn-m"}, {"name", "m"}, {"connector", "kafka"}, {"type", "source"},
                 {"target_state", "RUNNING"}, {"actual_state", c.state}};
  // clang-format on
  if (c.stored) fields["metrics"] = MetricsWithTotal(kStored);
  m.platform.Connections().Insert(fields);
  // Without a live value, the fake serves metrics of its own.
  if (c.live) m.platform.Connections().SetLiveMetrics("conn-m", *c.live);
  if (c.tokenFails) {
    m.platform.Faults().FailNext("POST", "/v1alpha2/connections/{id}/metrics/token",
                                 ErrorReply(503, "metrics are resting", {}));
  }

  const Outcome outcome = m.Run({"connection", "get", "conn-m", "-o", "json"}, c.features);
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.err, c.err);
  const auto docs = JsonDocuments(outcome.out);
  ASSERT_EQ(docs.size(), 1u) << outcome.out;
  const Json& metrics = docs[0]["metrics"];
  // The total is checked first. Empty metrics must be an object with empty sources and sinks;
  // anything else must be null.
  if (c.total) {
    EXPECT_EQ(metrics["sources"]["_total"]["records_in_total"], *c.total) << metrics.dump();
  } else if (c.emptyShown) {
    ASSERT_TRUE(metrics.is_object()) << metrics.dump();
    EXPECT_TRUE(metrics["sources"].empty()) << metrics.dump();
    EXPECT_TRUE(metrics["sinks"].empty()) << metrics.dump();
  } else {
    EXPECT_TRUE(metrics.is_null()) << metrics.dump();
  }

  // The get is always sent. The metrics call goes out only after a successful token request.
  std::vector<std::string> expected = {"GET /v1alpha2/connections/conn-m?response_schema_v=v2&view=full"};
  if (c.asksDataPlane) expected.push_back("POST /v1alpha2/connections/conn-m/metrics/token");
  if (c.asksDataPlane && !c.tokenFails) expected.push_back("POST /v1alpha2/connections/conn-m/metrics");
  EXPECT_EQ(Lines(m.Requests()), expected);
}

// Printed on stderr only when the token fails and no stored metrics are shown. Behind stored
// metrics the failure stays silent.
const std::string kWarn = "WARN: error authorizing metrics request: 503: metrics are resting\n";

// Live metrics are fetched only with dp-metrics (or all) switched on and the connection RUNNING.
// Non-empty live metrics replace the stored ones. Empty live ones keep the stored, or show as
// empty without stored. A token failure falls back to the stored, or warns.
INSTANTIATE_TEST_SUITE_P(
    Get, LiveMetrics,
    ::testing::Values(
        MetricsCase{"FeatureOff", std::nullopt, "RUNNING", true, MetricsWithTotal(kLive), false, false, kStored},
        MetricsCase{"FeatureSwitchedOff", "dp-metrics:off", "RUNNING", true, MetricsWithTotal(kLive), false, false,
                    kStored},
        MetricsCase{"NotRunning", "dp-metrics", "STOPPED", true, MetricsWithTotal(kLive), false, false, kStored},
        MetricsCase{"LiveReplacesStored", "dp-metrics", "RUNNING", true, MetricsWithTotal(kLive), false, true, kLive},
        MetricsCase{"AllFeaturesOn", "all", "RUNNING", false, MetricsWithTotal(kLive), false, true, kLive},
        MetricsCase{"EmptyLiveKeepsStored", "dp-metrics", "RUNNING", true, EmptyMetrics(), false, true, kStored},
        MetricsCase{"EmptyLiveWithoutStored", "dp-metrics", "RUNNING", false, EmptyMetrics(), false, true, std::nullopt,
                    true},
        MetricsCase{"TokenFailureBehindStored", "dp-metrics", "RUNNING", true, std::nullopt, true, true, kStored},
        MetricsCase{"TokenFailureWarns", "dp-metrics", "RUNNING", false, std::nullopt, true, true, std::nullopt, false,
                    kWarn}),
    [](const auto& info) { return info.param.name; });

// A sink without stored metrics, whose token request fails.
TEST(ConnectionE2E, MetricsWarningAndPlainViewWithoutMetrics) {
  Machine m;
  m.platform.Connections().Insert(
      {{"id", "conn-w"}, {"name", "w"}, {"connector", "kafka"}, {"type", "sink"}, {"actual_state", "RUNNING"}});
  m.platform.Faults().FailNext("POST", "/v1alpha2/connections/{id}/metrics/token",
                               ErrorReply(503, "metrics are resting", {}));
  const Outcome outcome = m.Run({"connection", "get", "conn-w"}, "dp-metrics");
  EXPECT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.err, kWarn);
  // The plain view still prints in full, with metrics shown as "-".
  EXPECT_TRUE(outcome.out.starts_with("w\n  id                       conn-w\n")) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("  last runtime error       -\n  metrics                  -\n")) << outcome.out;
}

TEST(ConnectionE2E, ListFollowsEveryPage) {
  Machine m(Seeded(5));
  // --size 2 sets the page size. The extra positional argument is ignored.
  const Outcome plain = m.Run({"connection", "list", "--size", "2", "ignored-argument"});
  ASSERT_TRUE(Succeeded(plain));
  EXPECT_EQ(plain.err, "");
  // The header row, then one row per connection across all pages, in id order.
  EXPECT_EQ(plain.out,
            "id         name                     connector    type         create time                   update time\n"
            "conn-0001  connection-0001          kafka        source       2024-03-01T09:00:00Z          "
            "2024-03-01T09:30:00Z\n"
            "conn-0002  connection-0002          mysql-cdc    source       2024-03-01T10:00:00Z          "
            "2024-03-01T10:30:00Z\n"
            "conn-0003  connection-0003          snowflake    sink         2024-03-01T11:00:00Z          "
            "2024-03-01T11:30:00Z\n"
            "conn-0004  connection-0004          postgres-cdc source       2024-03-01T12:00:00Z          "
            "2024-03-01T12:30:00Z\n"
            "conn-0005  connection-0005          kafka        sink         2024-03-01T13:00:00Z          "
            "2024-03-01T13:30:00Z\n");
  const auto requests = m.Requests();
  // Five connections at two per page take three requests.
  ASSERT_EQ(requests.size(), 3u);
  // The first page is asked for with an empty token.
  EXPECT_EQ(requests[0].query, "page_size=2&page_token=");
  std::string previousToken;
  // Each later page sends a non-empty token different from the one before, and keeps the page
  // size.
  for (std::size_t i = 1; i < requests.size(); ++i) {
    const auto query = velquarin::testing::ParseQuery(requests[i].query);
    const auto token = velquarin::testing::QueryValue(query, "page_token");
    ASSERT_TRUE(token && !token->empty()) << requests[i].query;
    EXPECT_NE(*token, previousToken);
    EXPECT_EQ(velquarin::testing::QueryValue(query, "page_size"), "2");
    previousToken = *token;
  }
  for (const auto& request : requests) EXPECT_EQ(request.header.Get("Authorization"), kBearer);

  // ls is accepted for list. JSON prints one document per connection, not one array.
  const Outcome json = m.Run({"connection", "ls", "--size", "2", "-o", "json"});
  ASSERT_TRUE(Succeeded(json));
  const auto documents = JsonDocuments(json.out);
  ASSERT_EQ(documents.size(), 5u);
  for (std::size_t i = 0; i < documents.size(); ++i) {
    EXPECT_EQ(documents[i]["id"], "conn-000" + std::to_string(i + 1));
  }
  EXPECT_TRUE(json.out.starts_with("{\n    \"id\": \"conn-0001\",\n")) << json.out;

  // Without --size, one page holds all five.
  const Outcome yaml = m.Run({"connection", "list", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(yaml));
  std::size_t separators = 0;
  for (auto at = yaml.out.find("---\n"); at != std::string::npos; at = yaml.out.find("---\n", at + 1)) ++separators;
  // Five YAML documents need four "---" separators.
  EXPECT_EQ(separators, 4u);
  EXPECT_TRUE(yaml.out.starts_with("id: conn-0001\n")) << yaml.out;
}

TEST(ConnectionE2E, EmptyListingPrintsNothing) {
  Machine m;
  for (const char* format : {"plain", "json", "yaml"}) {
    // With no connections stored, nothing is printed in any format, not even a header.
    const Outcome outcome = m.Run({"connection", "list", "-o", format});
    EXPECT_TRUE(Succeeded(outcome)) << format;
    EXPECT_EQ(outcome.out, "") << format;
    EXPECT_EQ(outcome.err, "") << format;
  }
  // One listing request per format.
  EXPECT_EQ(m.Requests().size(), 3u);
}

TEST(ConnectionE2E, DeleteConfirmsOrRefusesAnUnexpectedAnswer) {
  Machine m(Seeded(2));
  // rm is accepted for delete.
  const Outcome deleted = m.Run({"connection", "rm", "conn-0001"});
  EXPECT_TRUE(Succeeded(deleted));
  EXPECT_EQ(deleted.out, "Deleted connection conn-0001\n");
  EXPECT_EQ(deleted.err, "");
  EXPECT_FALSE(m.platform.Connections().Get("conn-0001"));
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{"DELETE /v1alpha2/connections/conn-0001"});

  // The next DELETE gets an empty 204 in place of the fake's own answer. The program refuses that
  // answer.
  m.platform.Faults().FailNext("DELETE", "/v1alpha2/connections/{id}", EmptyReply(204));
  const Outcome refused = m.Run({"connection", "delete", "conn-0002"});
  EXPECT_EQ(refused.status, 1);
  // The error shows the status and says there was no content type. stderr adds the usage text.
  EXPECT_EQ(refused.out, "Error: unsupported api response: 204 (No Content), content-type: (none)\n");
  EXPECT_TRUE(
      refused.err.starts_with("Error: unsupported api response: 204 (No Content), content-type: (none)\n"
                              "Usage:\n  velquarin connection delete <id> [flags]\n"))
      << refused.err;
}

struct StateChangeCase {
  std::string name;
  std::vector<std::string> args;
  // The expected request line, for example "POST
  // /v1alpha2/connections/conn-0002/activate?force=false&response_schema_v=v2".
  std::string request;  // method, path and query
  // Expected Content-Type; empty for deactivate, which sends no body.
  std::string contentType;
  std::string body;
  // The target state the plain view shows after the change.
  std::string targetState;
};

class StateChange : public ::testing::TestWithParam<StateChangeCase> {};

TEST_P(StateChange, SendsTheQueryAndBodyAndShowsTheConnection) {
  const StateChangeCase& c = GetParam();
  // Two connections, so conn-0002 exists.
  Machine m(Seeded(2));
  const Outcome outcome = m.Run(c.args);
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.err, "");
  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests), std::vector<std::string>{c.request});
  EXPECT_EQ(requests[0].header.Get("Content-Type"), c.contentType);
  EXPECT_EQ(requests[0].body, c.body);
  // The command prints the changed connection in the plain view.
  EXPECT_TRUE(outcome.out.starts_with("connection-0002\n  id                       conn-0002\n")) << outcome.out;
  EXPECT_NE(outcome.out.find("  target state             " + c.targetState + "\n"), std::string::npos) << outcome.out;
}

// Activate always sends a body with start_position and task_size, null when not given. --tasks 0
// adds no tasks parameter. --start-position-type alone sets no start position. --start-position
// latest becomes type TAG, value latest. Deactivate sends no body.
INSTANTIATE_TEST_SUITE_P(
    Connection, StateChange,
    ::testing::Values(
        StateChangeCase{"ActivateWithoutFlags",
                        {"connection", "activate", "conn-0002"},
                        "POST /v1alpha2/connections/conn-0002/activate?force=false&response_schema_v=v2",
                        "application/json",
                        R"({"start_position":null,"task_size":null})",
                        "RUNNING"},
        StateChangeCase{"ActivateZeroTasksAndTypeAlone",
                        {"connection", "activate", "conn-0002", "--tasks", "0", "--start-position-type", "LSN"},
                        "POST /v1alpha2/connections/conn-0002/activate?force=false&response_schema_v=v2",
                        "application/json",
                        R"({"start_position":null,"task_size":null})",
                        "RUNNING"},
        StateChangeCase{"ActivateWithEverything",
                        {"connection", "activate", "conn-0002", "--tasks", "4", "--task-size", "large",
                         "--start-position", "latest", "--force"},
                        "POST /v1alpha2/connections/conn-0002/activate?force=true&response_schema_v=v2&tasks=4",
                        "application/json",
                        R"({"start_position":{"type":"TAG","value":"latest"},"task_size":"large"})",
                        "RUNNING"},
        StateChangeCase{"Deactivate",
                        {"connection", "deactivate", "conn-0002"},
                        "POST /v1alpha2/connections/conn-0002/deactivate?force=false&response_schema_v=v2",
                        "",
                        "",
                        "STOPPED"},
        StateChangeCase{"DeactivateForced",
                        {"connection", "deactivate", "--force", "conn-0002"},
                        "POST /v1alpha2/connections/conn-0002/deactivate?force=true&response_schema_v=v2",
                        "",
                        "",
                        "STOPPED"}),
    [](const auto& info) { return info.param.name; });

TEST(ConnectionE2E, ApiErrorsEndTheRunWithTheirMessage) {
  Machine m;
  // No connection nope is stored, so the fake answers 404.
  const Outcome missing = m.Run({"connection", "get", "nope"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Error: 404: connection nope not found\n");
  EXPECT_TRUE(
      missing.err.starts_with("Error: 404: connection nope not found\n"
                              "Usage:\n  velquarin connection get <id> [flags]\n"))
      << missing.err;

  // A 401 whose body carries no message gets the program's own text.
  m.platform.Access().Revoke("fake-access-token");
  const Outcome unauthorized = m.Run({"connection", "list"});
  EXPECT_EQ(unauthorized.status, 1);
  // The 401's body has no message, so the program prints its own.
  EXPECT_EQ(unauthorized.out, "Error: 401: Unauthorized: Please ensure you've logged in and try again\n");
}

// One new field from the server must not break every command on the
// resource: a value under a key the record lacks is passed over, whatever
// number it holds, at the top or inside a record, nested or not.
TEST(ConnectionE2E, ValuesUnderKeysTheRecordLacksArePassedOver) {
  // One followed by 309 zeros: 310 digits.
  const std::string wide = "1" + std::string(309, '0');  // 310 digits, beyond a double
  // The record as compact JSON text.
  const std::string record = kRoadConnection.dump();
  // The connection with `future` in front of its own fields and inside its runtime error.
  const auto with = [&](const std::string& future) {
    // substr drops the outer braces, so `future` goes in front of the record's own fields. For
    // `"future_field":1` the result is
    // {"future_field":1,...fields...,"last_runtime_error":{"message":"m","future_field":1}}.
    return "{" + future + "," + record.substr(1, record.size() - 2) + R"(,"last_runtime_error":{"message":"m",)" +
           future + "}}";
  };
  // Serves the one body to get c1 and as the only item of the listing.
  const auto serve = [&](Machine& m, const std::string& body) {
    m.platform.Server().Route("GET", "/v1alpha2/connections/c1", Reply{200, "application/json", body, {}});
    m.platform.Server().Route("GET", "/v1alpha2/connections",
                              Reply{200, "application/json", R"({"items":[)" + body + "]}", {}});
  };
  const std::vector<std::vector<std::string>> commands = {{"connection", "get", "c1", "-o", "json"},
                                                          {"connection", "get", "c1"},
                                                          {"connection", "list", "-o", "json"},
                                                          {"connection", "list"}};
  // A harmless small number gives the output each command must keep.
  Machine plain;
  serve(plain, with(R"("future_field":1)"));
  std::vector<std::string> expected;
  for (const auto& args : commands) {
    const Outcome outcome = plain.Run(args);
    ASSERT_TRUE(Succeeded(outcome)) << outcome.out;
    expected.push_back(outcome.out);
  }
  // The baseline shows the nested message, so the runtime error object was read.
  ASSERT_NE(expected[0].find("\"message\": \"m\""), std::string::npos) << expected[0];

  // Numbers beyond a double's range either way, just above its largest finite value, a 310-digit
  // integer, a fraction with an exponent, a nested mix and an upper-case E. The last entry also
  // gives name twice; the record's own name comes later and counts.
  const std::string futures[] = {
      R"("future_field":1e400)",
      R"("future_field":-1e400)",
      R"("future_field":1.8e308)",
      R"("future_field":)" + wide,
      R"("future_field":-)" + wide + ".5e-3",
      R"("future_field":{"deep":[1,{"x":1e400,"y":[-1e400,)" + wide + R"(]}],"z":1E+999})",
      // A field given twice (its last value counts) beside the number.
      R"("name":"first","future_field":[1e400],"future_field":{"a":-1e400})",
  };
  for (const std::string& future : futures) {
    SCOPED_TRACE(future);
    Machine m;
    serve(m, with(future));
    // Every command must print exactly what the baseline printed.
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const Outcome outcome = m.Run(commands[i]);
      EXPECT_TRUE(Succeeded(outcome)) << ::testing::PrintToString(commands[i]);
      EXPECT_EQ(outcome.out, expected[i]) << ::testing::PrintToString(commands[i]);
    }
  }
}

// A number that a field of the record cannot hold is named as the server
// wrote it, not as a double rounds it.
TEST(ConnectionE2E, ANumberAFieldCannotHoldIsNamedAsWritten) {
  // Values requested_tasks cannot hold as a uint: below the smallest 64-bit signed integer, above
  // the largest 64-bit unsigned, beyond a double, non-integers, and 4E0 written with an exponent.
  const std::string wide = "1" + std::string(309, '0');
  const std::string record = kRoadConnection.dump();
  const struct {
    std::string tasks, error;
  } cases[] = {
      {"-9223372036854775809", "number -9223372036854775809"},
      {"18446744073709551617", "number 18446744073709551617"},
      {"1e400", "number 1e400"},
      {wide, "number " + wide},
      {"1.50", "number 1.50"},
      {"4E0", "number 4E0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tasks);
    Machine m;
    // substr(1) drops the record's opening brace, so requested_tasks becomes its first field. The
    // record has no requested_tasks of its own.
    const std::string body = R"({"requested_tasks":)" + c.tasks + "," + record.substr(1);
    m.platform.Server().Route("GET", "/v1alpha2/connections/c1", Reply{200, "application/json", body, {}});
    m.platform.Server().Route("GET", "/v1alpha2/connections",
                              Reply{200, "application/json", R"({"items":[)" + body + "]}", {}});
    // get names the field as Connection.requested_tasks and the listing as
    // Connection.items.requested_tasks.
    const auto error = [&](const std::string& field) {
      return "json: cannot unmarshal " + c.error + " into Go struct field Connection." + field + " of type uint";
    };
    // RefusedWith checks that the run ended with that error.
    EXPECT_TRUE(RefusedWith(m.Run({"connection", "get", "c1"}), error("requested_tasks")));
    EXPECT_TRUE(RefusedWith(m.Run({"connection", "list"}), error("items.requested_tasks")));
  }
}

TEST(ConnectionE2E, ExpiredTokenWithoutRefreshTokenSendsNothing) {
  Machine m(Seeded(1));
  // The token expired long ago, and no refresh token is written.
  m.WriteAuth("fake-access-token", "2001-01-01T00:00:00Z");
  const Outcome outcome = m.Run({"connection", "get", "conn-0001"});
  EXPECT_EQ(outcome.status, 1);
  // The error names the URL the request would have gone to.
  EXPECT_EQ(outcome.out, "Error: Get \"" + m.platform.Url() +
                             "/v1alpha2/connections/conn-0001?response_schema_v=v2&view=full\": "
                             "no refresh token available and token expired\n");
  // The expired token is found before anything is sent.
  EXPECT_TRUE(m.Requests().empty());
}

TEST(ConnectionE2E, DeprecationWarningPrintedOnce) {
  Machine m;
  auto item = [](const std::string& id) {
    return Json{{"id", id},
                {"name", id},
                {"connector", "kafka"},
                {"type", "source"},
                {"create_time", "2024-03-01T09:00:00Z"},
                {"update_time", "2024-03-01T09:00:00Z"}};
  };
  // Serves two pages. Both carry the same Deprecation-Warning header.
  m.platform.Server().Route("GET", "/v1alpha2/connections", [&](const RecordedRequest& request) {
    // Any request without page_token=p2 gets the first page, which points on to p2.
    const bool first = request.query.find("page_token=p2") == std::string::npos;
    Json page = first ? Json{{"next_page_token", "p2"}, {"items", {item("c1")}}} : Json{{"items", {item("c2")}}};
    Reply reply = JsonReply(200, page);
    reply.headers.emplace_back("Deprecation-Warning", "v1alpha2 connections are deprecated");
    return reply;
  });
  const Outcome outcome = m.Run({"connection", "list"});
  ASSERT_TRUE(Succeeded(outcome));
  // The warning appears on both pages but is printed once.
  EXPECT_EQ(outcome.err, "v1alpha2 connections are deprecated\n");
  // Both pages were fetched.
  EXPECT_EQ(m.Requests().size(), 2u);
  // Each row starts with the id and a space, so both pages' items were printed.
  EXPECT_NE(outcome.out.find("\nc1 "), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("\nc2 "), std::string::npos) << outcome.out;
}

TEST(ConnectionE2E, ALongDeprecationWarningIsCutLikeOtherOutsideTexts) {
  Machine m;
  // Four escape bytes plus (90 << 10) - 4 w's make 92160 bytes, 90 KiB.
  const std::string warning = "\x1b[2J" + std::string((90 << 10) - 4, 'w');
  m.platform.Server().Route("GET", "/v1alpha2/connections", [warning](const RecordedRequest&) {
    Reply reply = JsonReply(200, Json{{"items", Json::array()}});
    reply.headers.emplace_back("Deprecation-Warning", warning);
    return reply;
  });
  const Outcome outcome = m.Run({"connection", "list"});
  ASSERT_TRUE(Succeeded(outcome));
  // The page holds no items, so stdout stays empty.
  EXPECT_EQ(outcome.out, "");
  // The text is cut after 64 KiB of the original: the escape is written out as \x1b[2J, then (64
  // << 10) - 4 w's. 92160 - 65536 = 26624 bytes are left out, 26 KiB.
  EXPECT_EQ(outcome.err, "\\x1b[2J" + std::string((64 << 10) - 4, 'w') + "\u2026 (92160 bytes, 26 KiB left out)\n");
}

TEST(ConnectionE2E, ResourceFileGivesTheId) {
  Machine m(Seeded(1));
  // Only the file's id is used. The name printed below comes from the platform.
  testing::ScratchDir::Write(m.scratch.work + "/conn.yaml", "id: conn-0001\nname: not-used\n");
  const Outcome outcome = m.Run({"connection", "get", "--file", "conn.yaml", "-o", "json"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(Lines(m.Requests()),
            std::vector<std::string>{"GET /v1alpha2/connections/conn-0001?response_schema_v=v2&view=full"});
  EXPECT_EQ(JsonDocuments(outcome.out).at(0)["name"], "connection-0001");
}

// Plain output and confirmations end the run at a failed write; the JSON
// format returns the failure as the run's error.
TEST(ConnectionE2E, FailedWritesFailTheRun) {
  Machine m(Seeded(2));
  // The error a write to a full device gives.
  const std::string kFull = "write /dev/stdout: no space left on device";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"connection", "list"}, std::vector<std::string>{"connection", "get", "conn-0001"},
        std::vector<std::string>{"connection", "delete", "conn-0002"}}) {
    // Devices().full makes every write to stdout fail.
    const Outcome outcome = RunProgram({.args = args, .stdoutPath = Devices().full});
    EXPECT_EQ(outcome.status, 1) << args[1];
    // The write error alone, with no "Error:" prefix and no usage text.
    EXPECT_EQ(outcome.err, kFull + "\n") << args[1];
  }
  const Outcome json =
      RunProgram({.args = {"connection", "get", "conn-0001", "-o", "json"}, .stdoutPath = Devices().full});
  EXPECT_EQ(json.status, 1);
  // For JSON output the failure becomes the run's error, with usage after it.
  EXPECT_TRUE(json.err.starts_with("Error: " + kFull + "\nUsage:\n")) << json.err;
}

TEST(ConnectionE2E, GroupWithoutSubcommandPrintsItsHelp) {
  Machine m;
  // Without a subcommand, or with an unknown one, the group prints its help and succeeds.
  for (const auto& args : {std::vector<std::string>{"connection"}, std::vector<std::string>{"conn", "bogus"}}) {
    const Outcome outcome = m.Run(args);
    EXPECT_TRUE(Succeeded(outcome));
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.out.starts_with("Manage connections\n\nUsage:\n  velquarin connection [command]\n"))
        << outcome.out;
  }
  // Printing help sends no request.
  EXPECT_TRUE(m.Requests().empty());
}

}  // namespace
}  // namespace velquarin::e2e
