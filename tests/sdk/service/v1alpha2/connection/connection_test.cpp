/*
 * Tests the v1alpha2 connection clients end to end against a fake server. A table of operations
 * pairs each control-plane or data-plane method with the reply the fake gives and the request it
 * must send: method, path, query, two media types, authorization and body. Further tests check
 * that a request with both schema forms is refused before anything is sent, that ids become one
 * escaped path segment, which answers are refused, that data-plane grants go out unchanged, that a
 * full answer decodes, and that Connection records round-trip through JSON and YAML. For builds
 * both clients over one fixture, so either client's requests land in the same fake.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/codec/codec.hpp"
#include "sdk/answer_limits.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"
#include "support/recording_transport.hpp"
#include "support/service_fixture.hpp"

namespace velquarin::service::v1alpha2::connection {
namespace {

using testing::Answer;
using testing::ApiErrorCode;
using testing::Done;
using testing::ExpectedRequest;
using testing::RecordedClient;
using testing::RecordingTransport;
using testing::Reply;
using testing::ServiceFixture;
using testing::UnsupportedStatus;

// In each expected request the two media types follow the query. The first is empty where the
// answer has no body (delete, connectivity check), and the second is empty where no body is sent
// (get, deactivate).
const std::string kJson = "application/json";
// A minimal connection answer, shared by every case that only needs some connection back.
const std::string kConnectionBody = R"({"id":"c1","name":"pg","connector":"postgres","type":"source"})";
// The shape of a grant answer: an opaque data-plane request plus the token that authorises it.
const std::string kGrantBody = R"({"data_plane_request":"opaque","token":"dp"})";

// Lets one case lambda reach either the control-plane or the data-plane client.
struct Clients {
  std::shared_ptr<ControlPlaneClient> cp;
  std::shared_ptr<DataPlaneClient> dp;
};

// Both clients wrap the same fixture client, so a case's request is recorded by f.fake whichever
// client sends it.
Clients For(const ServiceFixture& f) { return {NewControlPlaneClient(f.client), NewDataPlaneClient(f.client)}; }

// Expected on the wire as {"fields":[{"kind":"physical","name":"id","type":"INT"}]}, with the kind
// written out.
schema::SchemaV2 OnePhysicalField() {
  schema::SchemaV2 s;
  s.Fields.emplace_back(schema::PhysicalField{.Name = "id", .Type = "INT"});
  return s;
}

CreateConnectionRequest CreateRequest() {
  CreateConnectionRequest request;
  request.Name = "pg<1>";
  request.Connector = "postgres";
  request.Type = "source";
  request.Properties = {{"b", "2"}, {"a", "1 & 2"}};
  return request;
}

// The request text is not JSON and holds <, & and spaces. Data-plane cases expect it as the body
// byte for byte and the token as "Bearer dp-token".
const DataPlaneRequestAndToken kGrant{.DataPlaneRequest = "opaque <text> & not json", .Token = "dp-token"};

// One row of the table. reply is what the fake returns for any request, call runs the operation,
// and sent is the single request it must have produced.
struct OperationCase {
  std::string label;
  Reply reply;
  std::function<core::Status(const Clients&)> call;
  ExpectedRequest sent;
};

std::vector<OperationCase> OperationCases() {
  auto flat = CreateRequest();
  flat.Schema = {{.Name = "id", .Type = "INT"}};
  auto typed = CreateRequest();
  typed.SchemaV2 = OnePhysicalField();
  auto emptyFlat = CreateRequest();  // an empty flat list counts as none
  emptyFlat.Schema = {};

  // The nullopt property is expected as "gone":null, not left out, and the keys come out sorted as
  // gone, kept.
  UpdateConnectionRequest plainUpdate;
  plainUpdate.Id = "c1";
  plainUpdate.Properties = {{"kept", "v"}, {"gone", std::nullopt}};
  // Update sends response_schema_v=v1alpha2 when a flat schema is given and no version at all when
  // neither schema is.
  UpdateConnectionRequest flatUpdate;
  flatUpdate.Id = "c1";
  flatUpdate.Schema = {{.Name = "id", .Type = "INT"}};
  UpdateConnectionRequest bothUpdate = flatUpdate;  // V2 skips the check
  bothUpdate.SchemaV2 = OnePhysicalField();

  // TaskSize is nullopt and is expected as "task_size":null in the body.
  ActivateConnectionRequest activate{.StartPosition = StartPosition{.Type = "earliest", .Value = ""},
                                     .TaskSize = std::nullopt};

  // Deliberately left without its closing brace, so each case appends a schema member or just "}".
  const std::string createBody =
      R"({"name":"pg\u003c1\u003e","connector":"postgres","type":"source","properties":{"a":"1 \u0026 2","b":"2"})";
  const std::string conn = kConnectionBody;
  const std::string grant = kGrantBody;
  // The data-plane body is the grant's text unchanged, and the Authorization value is built from
  // the grant's token.
  const std::string dpBody = kGrant.DataPlaneRequest;
  const std::string dpAuth = "Bearer dp-token";
  const std::string service = "/v1alpha2/connections";

  return {
      {"create with a flat schema",
       Answer(201, kJson, conn),
       [=](const Clients& c) { return Done(c.cp->Create(flat)); },
       {"POST",
        service,
        {"response_schema_v=v1alpha2"},
        kJson,
        kJson,
        "",
        createBody + R"(,"schema":[{"name":"id","type":"INT"}]})"}},
      {"create with a typed schema",
       Answer(201, kJson, conn),
       [=](const Clients& c) { return Done(c.cp->Create(typed)); },
       {"POST",
        service,
        {"response_schema_v=v2"},
        kJson,
        kJson,
        "",
        createBody + R"(,"schema_v2":{"fields":[{"kind":"physical","name":"id","type":"INT"}]}})"}},
      {"create with no schema asks for v2",
       Answer(201, kJson, conn),
       [=](const Clients& c) { return Done(c.cp->Create(emptyFlat)); },
       {"POST", service, {"response_schema_v=v2"}, kJson, kJson, "", createBody + "}"}},
      {"get without a view",
       Answer(200, kJson, conn),
       [](const Clients& c) { return Done(c.cp->GetWithOptions("c1", "", {})); },
       {"GET", service + "/c1", {}, kJson, "", "", ""}},
      {"get with schema v2",
       Answer(200, kJson, conn),
       [](const Clients& c) { return Done(c.cp->GetWithSchemaV2("c1", "full")); },
       {"GET", service + "/c1", {"view=full", "response_schema_v=v2"}, kJson, "", "", ""}},
      {"update with neither schema sends no version",
       Answer(200, kJson, conn),
       [=](const Clients& c) { return Done(c.cp->Update(plainUpdate)); },
       {"PATCH", service + "/c1", {}, kJson, kJson, "", R"({"id":"c1","properties":{"gone":null,"kept":"v"}})"}},
      {"update with a flat schema",
       Answer(200, kJson, conn),
       [=](const Clients& c) { return Done(c.cp->Update(flatUpdate)); },
       {"PATCH",
        service + "/c1",
        {"response_schema_v=v1alpha2"},
        kJson,
        kJson,
        "",
        R"({"id":"c1","schema":[{"name":"id","type":"INT"}]})"}},
      {"update with schema v2 sends both forms unchecked",
       Answer(200, kJson, conn),
       [=](const Clients& c) { return Done(c.cp->UpdateWithSchemaV2(bothUpdate)); },
       {"PATCH",
        service + "/c1",
        {"response_schema_v=v2"},
        kJson,
        kJson,
        "",
        R"({"id":"c1","schema":[{"name":"id","type":"INT"}],"schema_v2":{"fields":[{"kind":"physical","name":"id","type":"INT"}]}})"}},
      {"delete",
       Answer(200, "", ""),
       [](const Clients& c) { return c.cp->Delete("c1"); },
       {"DELETE", service + "/c1", {}, "", "", "", ""}},
      {"first page sends an empty token",
       Answer(200, kJson, R"({"items":[]})"),
       [](const Clients& c) { return Done(c.cp->List(25, "")); },
       {"GET", service, {"page_size=25", "page_token="}, kJson, "", "", ""}},
      {"next page",
       Answer(200, kJson, R"({"items":[]})"),
       [](const Clients& c) { return Done(c.cp->List(100, "t/2 x")); },
       {"GET", service, {"page_size=100", "page_token=t%2F2+x"}, kJson, "", "", ""}},
      {"page size beyond 32 bits",
       Answer(200, kJson, R"({"items":[]})"),
       [](const Clients& c) { return Done(c.cp->List(2147483648, "")); },
       {"GET", service, {"page_size=2147483648", "page_token="}, kJson, "", "", ""}},
      {"activate with nothing given",
       Answer(200, kJson, conn),
       [](const Clients& c) { return Done(c.cp->ActivateWithOptions("c1", false, std::nullopt, std::nullopt, {})); },
       {"POST", service + "/c1/activate", {"force=false"}, kJson, kJson, "", "null"}},
      {"activate with zero tasks and a request",
       Answer(200, kJson, conn),
       [=](const Clients& c) { return Done(c.cp->ActivateWithSchemaV2("c1", true, 0, activate)); },
       {"POST",
        service + "/c1/activate",
        {"force=true", "tasks=0", "response_schema_v=v2"},
        kJson,
        kJson,
        "",
        R"({"start_position":{"type":"earliest","value":""},"task_size":null})"}},
      {"deactivate",
       Answer(200, kJson, conn),
       [](const Clients& c) { return Done(c.cp->DeactivateWithOptions("c1", false, {})); },
       {"POST", service + "/c1/deactivate", {"force=false"}, kJson, "", "", ""}},
      {"deactivate with schema v2",
       Answer(200, kJson, conn),
       [](const Clients& c) { return Done(c.cp->DeactivateWithSchemaV2("c1", true)); },
       {"POST", service + "/c1/deactivate", {"force=true", "response_schema_v=v2"}, kJson, "", "", ""}},
      {"create connectivity check token",
       Answer(200, kJson, grant),
       [](const Clients& c) { return Done(c.cp->GetCreateConnectivityCheckToken(CreateRequest())); },
       {"POST", "/v1alpha2/connectivity-check/token", {}, kJson, kJson, "", createBody + "}"}},
      {"update connectivity check token takes the id argument",
       Answer(200, kJson, grant),
       [=](const Clients& c) { return Done(c.cp->GetUpdateConnectivityCheckToken("c2", plainUpdate)); },
       {"POST",
        service + "/c2/connectivity-check/token",
        {},
        kJson,
        kJson,
        "",
        R"({"id":"c1","properties":{"gone":null,"kept":"v"}})"}},
      {"metrics token",
       Answer(200, kJson, grant),
       [](const Clients& c) { return Done(c.cp->GetMetricsToken("c1")); },
       {"POST", service + "/c1/metrics/token", {}, kJson, "", "", ""}},
      {"scan token",
       Answer(200, kJson, grant),
       [](const Clients& c) {
         // The empty Options map is expected to be left out of the body entirely.
         return Done(
             c.cp->GetScanExternalResourcesToken({.Connector = "pg", .Properties = {{"h", "x"}}, .Options = {}}));
       },
       {"POST",
        "/v1alpha2/external/scan-resources/token",
        {},
        kJson,
        kJson,
        "",
        R"({"connector":"pg","properties":{"h":"x"}})"}},
      {"create resources token",
       Answer(200, kJson, grant),
       [](const Clients& c) {
         // Here the empty Properties map is expected as "properties":null and the nullopt
         // Configuration as "configuration":null, unlike the scan request, which leaves its empty
         // options out.
         CreateExternalResourcesRequest request{.Connector = "pg",
                                                .Properties = {},
                                                .Options = {{"o", "1"}},
                                                .ExternalResources = {{.Specifier = {{"table", "t"}},
                                                                       .SchemaFields = {{.Name = "id", .Type = "int4"}},
                                                                       .Configuration = std::nullopt}}};
         return Done(c.cp->GetCreateExternalResourcesToken(request));
       },
       {"POST",
        "/v1alpha2/external/create-resources/token",
        {},
        kJson,
        kJson,
        "",
        R"({"connector":"pg","properties":null,"options":{"o":"1"},"external_resources":[{"specifier":{"table":"t"},"schema_fields":[{"name":"id","type":"int4"}],"configuration":null}]})"}},
      {"translate from external",
       Answer(200, kJson, R"({"types":["INT"]})"),
       [](const Clients& c) { return Done(c.cp->TranslateExternalTypes({.Connector = "pg", .Types = {"int4"}})); },
       {"POST",
        "/v1alpha2/external/translate-types-from-external",
        {},
        kJson,
        kJson,
        "",
        R"({"connector":"pg","types":["int4"]})"}},
      {"translate to external",
       Answer(200, kJson, R"({"types":["int4"]})"),
       [](const Clients& c) { return Done(c.cp->TranslateInternalTypes({.Connector = "pg", .Types = {"INT"}})); },
       {"POST",
        "/v1alpha2/external/translate-types-to-external",
        {},
        kJson,
        kJson,
        "",
        R"({"connector":"pg","types":["INT"]})"}},
      {"run connectivity check",
       Answer(204, "", ""),
       [](const Clients& c) { return c.dp->RunConnectivityCheck(kGrant); },
       {"POST", "/v1alpha2/connectivity-check", {}, "", kJson, dpAuth, dpBody}},
      {"live metrics",
       Answer(200, kJson, R"({"sources":{}})"),
       [](const Clients& c) { return Done(c.dp->GetMetrics("c1", kGrant)); },
       {"POST", service + "/c1/metrics", {}, kJson, kJson, dpAuth, dpBody}},
      {"scan resources",
       Answer(200, kJson, R"({"external_resources":[]})"),
       [](const Clients& c) { return Done(c.dp->ScanExternalResources(kGrant)); },
       {"POST", "/v1alpha2/external/scan-resources", {}, kJson, kJson, dpAuth, dpBody}},
      {"create resources",
       Answer(200, kJson, R"({"results":[]})"),
       [](const Clients& c) { return Done(c.dp->CreateExternalResources(kGrant)); },
       {"POST", "/v1alpha2/external/create-resources", {}, kJson, kJson, dpAuth, dpBody}},
  };
}

// Each case gets a fresh fixture, so the request compared at the end is this case's alone. The
// status message is printed when a call fails.
TEST(ConnectionService, SendsEachOperationAsSpecified) {
  for (const auto& c : OperationCases()) {
    SCOPED_TRACE(c.label);
    ServiceFixture f;
    // Fallback returns the case's reply whatever path arrives, so a wrong path shows up in
    // ExpectSent rather than as a missing route.
    f.fake.Fallback([&](const testing::RecordedRequest&) { return c.reply; });
    const auto status = c.call(For(f));
    EXPECT_TRUE(status) << status.error().message();
    ExpectSent(f.Only(), c.sent);
  }
}

// Create and Update must both fail with the same message when Schema and SchemaV2 are set
// together.
TEST(ConnectionService, BothSchemaFormsAreRefusedBeforeSending) {
  ServiceFixture f;
  const auto clients = For(f);
  auto create = CreateRequest();
  create.Schema = {{.Name = "id", .Type = "INT"}};
  // An empty SchemaV2 still counts as given, so this request clashes even though the V2 form has
  // no fields.
  create.SchemaV2 = schema::SchemaV2{};  // present counts, even without fields
  UpdateConnectionRequest update;
  update.Id = "c1";
  update.Schema = create.Schema;
  update.SchemaV2 = create.SchemaV2;

  const core::Status results[] = {Done(clients.cp->Create(create)), Done(clients.cp->Update(update))};
  for (const auto& status : results) {
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "Only one of Schema or SchemaV2 may be provided.");
  }
  // No recorded request proves that the refusal happens before anything is sent.
  EXPECT_TRUE(f.fake.Requests().empty());
}

// Ids are escaped into a single segment. A slash becomes %2F, a space %20, a percent sign %25 and
// é its UTF-8 bytes %C3%A9. An id that is exactly ".." becomes %2E%2E, while "../secrets/s1" keeps
// its dots because only its slashes are escaped.
TEST(ConnectionService, EachIdStaysOneEscapedSegment) {
  struct Case {
    std::string id, path;
  };
  const Case cases[] = {
      {"a/b", "/v1alpha2/connections/a%2Fb/activate"},
      {"..", "/v1alpha2/connections/%2E%2E/activate"},
      {"../secrets/s1", "/v1alpha2/connections/..%2Fsecrets%2Fs1/activate"},
      {"a b%", "/v1alpha2/connections/a%20b%25/activate"},
      {"café", "/v1alpha2/connections/caf%C3%A9/activate"},
  };
  for (const auto& c : cases) {
    ServiceFixture f;
    // Every path is answered, so the path checked below is exactly the one the client built.
    f.fake.Fallback([](const testing::RecordedRequest&) { return Answer(200, kJson, kConnectionBody); });
    auto result = For(f).cp->ActivateWithOptions(c.id, false, std::nullopt, std::nullopt, {});
    EXPECT_TRUE(result) << c.id;
    EXPECT_EQ(f.Only().path, c.path) << c.id;
  }
}

// {"items":[{},{},...]} with `count` items.
std::string ManyEmptyItems(std::size_t count) {
  // For a count of 3 this yields {"items":[{},{},{}]}.
  std::string body = R"({"items":[)";
  // A comma goes before every item except the first.
  for (std::size_t i = 0; i < count; ++i) body += i == 0 ? "{}" : ",{}";
  return body + "]}";
}

TEST(ConnectionService, RefusesAnswersItDoesNotExpect) {
  // get and list are shared by the cases that test answer handling rather than status codes.
  const auto get = [](const Clients& c) { return Done(c.cp->GetWithOptions("c1", "full", {})); };
  const auto list = [](const Clients& c) { return Done(c.cp->List(10, "")); };
  // Each row gives a label, the answer, the call, then the status reported as unsupported, the API
  // error code and the error message, with 0 or "" where none is expected. Create accepts only
  // 201, delete only 200 and the connectivity check only 204. A content type with a charset is not
  // accepted. An error body beyond the item limit still yields code 500, but with the generic
  // status text in place of its message.
  const std::vector<testing::RefusedAnswer<Clients>> cases = {
      {"create answered 200", Answer(200, kJson, kConnectionBody),
       [](const Clients& c) { return Done(c.cp->Create(CreateRequest())); }, 200, 0, ""},
      {"delete answered 204", Answer(204, "", ""), [](const Clients& c) { return c.cp->Delete("c1"); }, 204, 0, ""},
      {"connectivity check answered 200", Answer(200, "", ""),
       [](const Clients& c) { return c.dp->RunConnectivityCheck(kGrant); }, 200, 0, ""},
      {"content type with a charset", Answer(200, "application/json; charset=utf-8", kConnectionBody), get, 200, 0, ""},
      {"not found", Answer(404, kJson, R"({"message":"no such connection"})"), get, 0, 404, "404: no such connection"},
      {"null body", Answer(200, kJson, "null"), get, 0, 0,
       "empty response from server (GET /v1alpha2/connections/{id})"},
      {"null list item", Answer(200, kJson, R"({"items":[{"id":"c1"},null]})"), list, 0, 0,
       "empty item in response from server (GET /v1alpha2/connections)"},
      {"null token", Answer(200, kJson, "null"), [](const Clients& c) { return Done(c.cp->GetMetricsToken("c1")); }, 0,
       0, "empty response from server (POST /v1alpha2/connections/{id}/metrics/token)"},
      // Three bytes an item would decode to 816 bytes each.
      {"page beyond the item limit", Answer(200, kJson, ManyEmptyItems(kMaxAnswerItems + 1)), list, 0, 0,
       "response from server holds more than 100000 list items (GET /v1alpha2/connections)"},
      {"error beyond the item limit",
       Answer(500, kJson, R"({"message":"m","x":)" + ManyEmptyItems(kMaxAnswerItems + 1) + "}"), get, 0, 500,
       "500: Internal Server Error"},
  };
  // For is passed in so the helper can build the clients for each case itself.
  testing::ExpectRefused(cases, For);
}

// The loopback server cannot show an empty bearer token or exact bytes; a
// recording transport can.
TEST(ConnectionService, DataPlaneSendsTheGrantAsIssued) {
  // One grant is entirely empty, so the header must be "Bearer " with nothing after it. The other
  // request starts with whitespace, looks like JSON and holds U+2028 and <&>, all of which must be
  // sent untouched.
  const DataPlaneRequestAndToken grants[] = {
      {.DataPlaneRequest = "", .Token = ""},
      {.DataPlaneRequest = " {\"a\":1}\n\t\u2028<&>", .Token = "t"},
  };
  for (const auto& grant : grants) {
    RecordingTransport rec;
    // A single 204 answer is queued for the single call.
    rec.Push(RecordingTransport::Json(204, "", ""));
    // The override gives the client a server address; the request itself is taken by the recording
    // transport.
    auto base = RecordedClient(rec, {WithServerOverride("https://dp.example")});
    ASSERT_TRUE(NewDataPlaneClient(base)->RunConnectivityCheck(grant));
    const auto sent = rec.Requests().at(0);
    // Values returns every Authorization header, so this also checks that exactly one was sent.
    EXPECT_EQ(sent.header.Values("Authorization"), std::vector<std::string>{"Bearer " + grant.Token});
    EXPECT_EQ(sent.header.Get("Content-Type"), kJson);
    EXPECT_EQ(sent.body, grant.DataPlaneRequest);
  }
}

TEST(ConnectionService, DecodesTheAnswer) {
  ServiceFixture f;
  // The answer covers states, task counts, stream mappings, a computed V2 field and metrics. It
  // also carries an "unknown" key that decoding must ignore.
  f.fake.Route("GET", "/v1alpha2/connections/c1",
               Answer(200, kJson,
                      R"({"id":"c1","name":"pg","connector":"postgres","type":"source","target_state":"RUNNING",
                         "actual_state":"FAILED","requested_tasks":3,"requested_task_size":"small",
                         "stream_mappings":[{"stream_id":"s1","external_resource_specifier":{"table":"t"}}],
                         "schema_v2":{"fields":[{"kind":"computed","name":"c","expression":"a>b"}]},
                         "metrics":{"sources":{"_total":{"records_in_total":7}}},"unknown":1})"));
  f.fake.Route("GET", "/v1alpha2/connections",
               Answer(200, kJson, R"({"next_page_token":"n","items":[{"id":"a"},{"id":"b"}]})"));
  const auto clients = For(f);

  auto got = clients.cp->GetWithSchemaV2("c1", "");
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->TargetState, TargetObjectStateRunning);
  EXPECT_EQ(got->ActualState, ActualObjectStateFailed);
  EXPECT_EQ(got->RequestedTasks, 3u);
  EXPECT_EQ(got->RequestedTaskSize, "small");
  // actual_task_size is absent from the answer, so it stays nullopt rather than becoming an empty
  // string.
  EXPECT_EQ(got->ActualTaskSize, std::nullopt);
  EXPECT_EQ(
      got->StreamMappings,
      (codec::List<std::optional<StreamMapping>>{{.StreamID = "s1", .ExternalResourceSpecifier = {{"table", "t"}}}}));
  ASSERT_TRUE(got->SchemaV2);
  EXPECT_EQ(got->SchemaV2->Fields.at(0), schema::FieldV2(schema::ComputedField{.Name = "c", .Expression = "a>b"}));
  ASSERT_TRUE(got->Metrics);
  EXPECT_EQ(got->Metrics->Sources.at("_total").RecordsInTotal, 7);

  // The page keeps next_page_token and the items in the order they were sent.
  auto page = clients.cp->List(2, "");
  ASSERT_TRUE(page) << page.error().message();
  EXPECT_EQ(page->NextPageToken, "n");
  ASSERT_EQ(page->Items.size(), 2u);
  EXPECT_EQ(page->Items[1].Id, "b");
}

TEST(ConnectionRecords, WriteTheirJsonAndYamlForms) {
  Connection c;
  c.Id = "c1";
  c.Name = "pg";
  c.Connector = "postgres";
  c.Type = "sink";
  c.ActualState = ActualObjectStateRunning;
  // The +02:00 offset is kept and written back as given, not converted to UTC.
  c.CreateTime = *core::Time::ParseRFC3339("2024-05-01T10:00:00+02:00");
  c.Properties = {{"url", "a<b"}};

  // Left out when empty; update_time always written in JSON; absent task
  // sizes and metrics written as null.
  EXPECT_EQ(*codec::EncodeJson(c, {.indent = 0, .escape_html = false}),
            R"({"id":"c1","name":"pg","connector":"postgres","type":"sink","properties":{"url":"a<b"},)"
            R"("target_state":"UNKNOWN","actual_state":"RUNNING","create_time":"2024-05-01T10:00:00+02:00",)"
            R"("update_time":"0001-01-01T00:00:00Z","requested_tasks":0,"actual_tasks":0,)"
            R"("requested_task_size":null,"actual_task_size":null,"last_activated_time":"0001-01-01T00:00:00Z",)"
            R"("last_runtime_error":{"message":"","timestamp":"0001-01-01T00:00:00Z"},"metrics":null})");

  // YAML leaves update_time out when it is zero, unlike JSON, but still writes
  // last_activated_time.
  const auto yaml = codec::EncodeYaml(c);
  ASSERT_TRUE(yaml) << yaml.error().message();
  EXPECT_EQ(yaml->find("update_time"), std::string::npos) << *yaml;
  EXPECT_NE(yaml->find("last_activated_time:"), std::string::npos) << *yaml;

  // Each form is decoded back and compared through its default JSON encoding, so both round trips
  // are held to the same text.
  for (const bool asYaml : {false, true}) {
    SCOPED_TRACE(asYaml ? "yaml" : "json");
    auto text = asYaml ? *yaml : *codec::EncodeJson(c);
    auto back = asYaml ? codec::DecodeYaml<Connection>(text) : codec::DecodeJson<Connection>(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*codec::EncodeJson(*back), *codec::EncodeJson(c));
  }
}

// A connection goes back out as the platform wrote it: empty lists and maps
// as [] and {}, absent ones as null, null entries of a list as null.
TEST(ConnectionRecords, WrittenBackAsThePlatformWroteThem) {
  // Decoding then encoding must reproduce this text exactly. That covers the leading null stream
  // mapping, the null schema entry, the empty specifier map {}, the null sinks and the empty
  // additional map.
  const std::string asSent =
      R"({"id":"c1","name":"pg","connector":"postgres","type":"source",)"
      R"("stream_mappings":[null,{"stream_id":"s1","external_resource_specifier":{}}],)"
      R"("schema":[{"name":"a","type":"INT"},null],"target_state":"RUNNING","actual_state":"RUNNING",)"
      R"("create_time":"2024-05-01T10:00:00Z","update_time":"0001-01-01T00:00:00Z","requested_tasks":0,)"
      R"("actual_tasks":0,"requested_task_size":null,"actual_task_size":null,)"
      R"("last_activated_time":"0001-01-01T00:00:00Z","last_runtime_error":{"message":"",)"
      R"("timestamp":"0001-01-01T00:00:00Z"},"metrics":{"sources":{},"sinks":null,"additional":{},)"
      R"("update_time":"0001-01-01T00:00:00Z"}})";
  auto decoded = codec::DecodeJson<Connection>(asSent);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(codec::EncodeJson(*decoded).value_or(""), asSent);
  // The null schema entry survives as an empty optional rather than being dropped or filled in.
  ASSERT_EQ(decoded->Schema.size(), 2u);
  EXPECT_FALSE(decoded->Schema[1].has_value());

  // YAML keeps presence too, and writes an absent map as an empty one.
  auto fromYaml = codec::DecodeYaml<Metrics>("sources: {}\nsinks:\n");
  ASSERT_TRUE(fromYaml) << fromYaml.error().message();
  // "sinks:" with no value reads as absent and is written as null in JSON, as is the missing
  // additional.
  EXPECT_EQ(codec::EncodeJson(*fromYaml).value_or(""),
            R"({"sources":{},"sinks":null,"additional":null,"update_time":"0001-01-01T00:00:00Z"})");
  // The same record in YAML writes both absent maps as {}.
  EXPECT_EQ(codec::EncodeYaml(*fromYaml).value_or(""),
            "sources: {}\nsinks: {}\nadditional: {}\nupdate_time: 0001-01-01T00:00:00Z\n");
}

}  // namespace
}  // namespace velquarin::service::v1alpha2::connection
