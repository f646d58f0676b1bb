/*
 * Tests the stream service clients. Each control-plane operation, along with data-plane clear and
 * preview, is run against a fake server and its request compared with the one expected. Further
 * tests cover the schema-form rule on create, which answers are refused, and the exact bytes of a
 * preview request. Others check that preview records keep their numbers exactly and how Stream
 * records write and read JSON and YAML. For builds both clients on one fixture client, so any
 * test's requests are all recorded by that fixture's fake.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/codec/codec.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "support/recording_transport.hpp"
#include "support/service_fixture.hpp"

namespace velquarin::service::v1alpha2::stream {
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

const std::string kJson = "application/json";
const std::string kStreamBody = R"({"id":"s1","name":"orders"})";
// The request text is not JSON and holds <, > and &. Clear must send it verbatim as the body,
// while preview must not send it at all.
const DataPlaneRequestAndToken kGrant{.DataPlaneRequest = "opaque <text> & not json", .Token = "dp-token"};

struct Clients {
  ControlPlaneClient cp;
  DataPlaneClient dp;
};

Clients For(const ServiceFixture& f) { return {ControlPlaneClient{f.client}, DataPlaneClient{f.client}}; }

// Uses the flat Schema list, while TypedRequest uses SchemaV2, and create accepts exactly one of
// the two.
CreateStreamRequest FlatRequest() {
  CreateStreamRequest request;
  request.Name = "orders";
  request.Schema = {{.Name = "id", .Type = "INT"}};
  return request;
}

CreateStreamRequest TypedRequest() {
  CreateStreamRequest request;
  request.Name = "orders";
  // emplace() creates the optional SchemaV2 before adding the field, which is encoded with
  // "kind":"physical".
  request.SchemaV2.emplace().Fields.emplace_back(schema::PhysicalField{.Name = "id", .Type = "INT"});
  return request;
}

struct OperationCase {
  std::string label;
  Reply reply;
  std::function<core::Status(const Clients&)> call;
  ExpectedRequest sent;
};

// The response_schema_v query follows the schema form used: v1alpha2 for flat, v2 for typed.
// EnsureExists2 sends allow_equivalent=true when passed false and allow_evolution=true when passed
// true. Get with empty options sends no query.
std::vector<OperationCase> OperationCases() {
  const std::string flatBody = R"({"name":"orders","schema":[{"name":"id","type":"INT"}]})";
  const std::string typedBody =
      R"({"name":"orders","schema_v2":{"fields":[{"kind":"physical","name":"id","type":"INT"}]}})";
  // An empty vector, unlike an absent one, is written as "partition_key":[]. A property mapped to
  // nullopt is written as null next to the kept string. idOnly sets nothing else, so its body is
  // just the id.
  UpdateStreamRequest clearKey;
  clearKey.Id = "s1";
  clearKey.PartitionKey = std::vector<std::string>{};
  clearKey.Properties = {{"gone", std::nullopt}, {"kept", "v"}};
  UpdateStreamRequest idOnly;
  idOnly.Id = "s1";
  const std::string dpAuth = "Bearer dp-token";
  const std::string service = "/v1alpha2/streams";
  const std::string s = kStreamBody;
  const std::string grant = R"({"data_plane_request":"opaque","token":"dp"})";

  // List sends every parameter even when it is empty, and escapes & in the token as %26. Ids are
  // percent-encoded in paths, with "/" as %2F and ".." as %2E%2E, so each stays one path segment.
  // Clear sends the grant text as its body, while preview sends no body but still expects JSON
  // headers.
  return {
      {"create with a flat schema",
       Answer(201, kJson, s),
       [](const Clients& c) { return Done(c.cp.Create(FlatRequest())); },
       {"POST", service, {"response_schema_v=v1alpha2"}, kJson, kJson, "", flatBody}},
      {"create with a typed schema",
       Answer(200, kJson, s),
       [](const Clients& c) { return Done(c.cp.Create(TypedRequest())); },
       {"POST", service, {"response_schema_v=v2"}, kJson, kJson, "", typedBody}},
      {"ensure an equivalent stream",
       Answer(200, kJson, s),
       [](const Clients& c) { return Done(c.cp.EnsureExists2(TypedRequest(), false)); },
       {"POST", service, {"response_schema_v=v2", "allow_equivalent=true"}, kJson, kJson, "", typedBody}},
      {"ensure allowing evolution",
       Answer(201, kJson, s),
       [](const Clients& c) { return Done(c.cp.EnsureExists2(FlatRequest(), true)); },
       {"POST", service, {"response_schema_v=v1alpha2", "allow_evolution=true"}, kJson, kJson, "", flatBody}},
      {"get has no view",
       Answer(200, kJson, s),
       [](const Clients& c) { return Done(c.cp.GetWithOptions("s1", {})); },
       {"GET", service + "/s1", {}, kJson, "", "", ""}},
      {"get with schema v2",
       Answer(200, kJson, s),
       [](const Clients& c) { return Done(c.cp.GetWithSchemaV2("s1")); },
       {"GET", service + "/s1", {"response_schema_v=v2"}, kJson, "", "", ""}},
      {"update clearing the partition key",
       Answer(200, kJson, s),
       [=](const Clients& c) { return Done(c.cp.UpdateWithOptions(clearKey, {})); },
       {"PATCH",
        service + "/s1",
        {},
        kJson,
        kJson,
        "",
        R"({"id":"s1","partition_key":[],"properties":{"gone":null,"kept":"v"}})"}},
      {"update with schema v2 leaves absent keys out",
       Answer(200, kJson, s),
       [=](const Clients& c) { return Done(c.cp.UpdateWithSchemaV2(idOnly)); },
       {"PATCH", service + "/s1", {"response_schema_v=v2"}, kJson, kJson, "", R"({"id":"s1"})"}},
      {"delete",
       Answer(200, "", ""),
       [](const Clients& c) { return c.cp.Delete("s1"); },
       {"DELETE", service + "/s1", {}, "", "", "", ""}},
      {"list sends empty values",
       Answer(200, kJson, R"({"items":[]})"),
       [](const Clients& c) { return Done(c.cp.List(10, "", "", "")); },
       {"GET", service, {"page_size=10", "page_token=", "view=", "response_schema_v="}, kJson, "", "", ""}},
      {"list a later page",
       Answer(200, kJson, R"({"items":[]})"),
       [](const Clients& c) { return Done(c.cp.List(5, "t&2", "full", "v2")); },
       {"GET", service, {"page_size=5", "page_token=t%262", "view=full", "response_schema_v=v2"}, kJson, "", "", ""}},
      {"clear token",
       Answer(200, kJson, grant),
       [](const Clients& c) { return Done(c.cp.GetClearToken("s1")); },
       {"POST", service + "/s1/clear/token", {}, kJson, "", "", ""}},
      {"preview token",
       Answer(200, kJson, grant),
       [](const Clients& c) { return Done(c.cp.GetPreviewToken("s1")); },
       {"POST", service + "/s1/preview/token", {}, kJson, "", "", ""}},
      {"clear sends the request text",
       Answer(200, "", ""),
       [](const Clients& c) { return c.dp.Clear("a/b", kGrant); },
       {"POST", service + "/a%2Fb/clear", {}, "", kJson, dpAuth, kGrant.DataPlaneRequest}},
      {"preview sends only the token",
       Answer(200, kJson, R"({"results":[]})"),
       [](const Clients& c) { return Done(c.dp.Preview("..", kGrant)); },
       {"GET", service + "/%2E%2E/preview", {}, kJson, kJson, dpAuth, ""}},
  };
}

// A fresh fixture per case means f.Only() sees just that case's request. Fallback answers whatever
// is sent with the case's reply, so a wrong method or path shows up in ExpectSent's comparison.
TEST(StreamService, SendsEachOperationAsSpecified) {
  for (const auto& c : OperationCases()) {
    SCOPED_TRACE(c.label);
    ServiceFixture f;
    f.fake.Fallback([&](const testing::RecordedRequest&) { return c.reply; });
    const auto status = c.call(For(f));
    EXPECT_TRUE(status) << status.error().message();
    ExpectSent(f.Only(), c.sent);
  }
}

// An empty flat list counts as no schema. Create and EnsureExists2 both fail before sending
// anything, which is why the fake records no request.
TEST(StreamService, CreateNeedsExactlyOneSchemaForm) {
  auto neither = FlatRequest();
  neither.Schema = {};  // an empty flat list counts as none
  auto both = TypedRequest();
  both.Schema = FlatRequest().Schema;
  const struct {
    CreateStreamRequest request;
    std::string message;
  } cases[] = {
      {neither, "One of Schema or SchemaV2 must be provided."},
      {both, "Only one of Schema or SchemaV2 may be provided."},
  };
  for (const auto& c : cases) {
    ServiceFixture f;
    const auto clients = For(f);
    for (const auto& status : {Done(clients.cp.Create(c.request)), Done(clients.cp.EnsureExists2(c.request, true))}) {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error().message(), c.message);
    }
    EXPECT_TRUE(f.fake.Requests().empty());
  }
}

// Created is true only for 201, and 200 reports an existing stream. Plain Create accepts both
// codes and returns the stream either way.
TEST(StreamService, CreateTellsWhetherTheStreamWasCreated) {
  for (const int status : {201, 200}) {
    ServiceFixture f;
    f.fake.Route("POST", "/v1alpha2/streams", Answer(status, kJson, kStreamBody));
    const auto clients = For(f);
    auto ensured = clients.cp.EnsureExists2(FlatRequest(), false);
    ASSERT_TRUE(ensured) << ensured.error().message();
    EXPECT_EQ(ensured->Created, status == 201);
    EXPECT_EQ(ensured->Stream.Id, "s1");
    auto created = clients.cp.Create(FlatRequest());
    ASSERT_TRUE(created) << created.error().message();
    EXPECT_EQ(created->Name, "orders");
  }
}

TEST(StreamService, RefusesAnswersItDoesNotExpect) {
  const auto create = [](const Clients& c) { return Done(c.cp.Create(FlatRequest())); };
  const auto preview = [](const Clients& c) { return Done(c.dp.Preview("s1", kGrant)); };
  // Delete and clear accept only 200, so 204 is refused as unsupported, and create refuses 202. A
  // 409 becomes an API error whose message is "409: exists". A Content-Type with a charset
  // parameter is refused. Null bodies and null items are errors naming method and path, and
  // preview's path shows the {id} template rather than the id.
  const std::vector<testing::RefusedAnswer<Clients>> cases = {
      {"delete answered 204", Answer(204, "", ""), [](const Clients& c) { return c.cp.Delete("s1"); }, 204, 0, ""},
      {"clear answered 204", Answer(204, "", ""), [](const Clients& c) { return c.dp.Clear("s1", kGrant); }, 204, 0,
       ""},
      {"create answered 202", Answer(202, kJson, kStreamBody), create, 202, 0, ""},
      {"create conflict", Answer(409, kJson, R"({"message":"exists"})"), create, 0, 409, "409: exists"},
      {"get with a charset", Answer(200, "application/json; charset=utf-8", kStreamBody),
       [](const Clients& c) { return Done(c.cp.GetWithSchemaV2("s1")); }, 200, 0, ""},
      {"created but null", Answer(201, kJson, "null"), create, 0, 0,
       "empty response from server (POST /v1alpha2/streams)"},
      {"existing but null", Answer(200, kJson, "null"), create, 0, 0,
       "empty response from server (POST /v1alpha2/streams)"},
      {"null stream in a listing", Answer(200, kJson, R"({"items":[null]})"),
       [](const Clients& c) { return Done(c.cp.List(1, "", "full", "v2")); }, 0, 0,
       "empty item in response from server (GET /v1alpha2/streams)"},
      {"null preview record", Answer(200, kJson, R"({"results":[{"_timestamp":1,"value":1},null]})"), preview, 0, 0,
       "empty item in response from server (GET /v1alpha2/streams/{id}/preview)"},
  };
  testing::ExpectRefused(cases, For);
}

// An empty token and an absent body are exact bytes the loopback server
// cannot show.
TEST(StreamService, PreviewSendsNoBodyAndABareBearerForAnEmptyToken) {
  RecordingTransport rec;
  rec.Push(RecordingTransport::Json(200, R"({"results":[]})"));
  auto base = RecordedClient(rec, {WithServerOverride("https://dp.example")});
  const DataPlaneClient dp{base};
  // An empty token still yields exactly one Authorization value, "Bearer " with its trailing
  // space. The grant's request text is left out, yet Content-Type is still JSON.
  ASSERT_TRUE(dp.Preview("s1", {.DataPlaneRequest = "not sent", .Token = ""}));
  const auto sent = rec.Requests().at(0);
  EXPECT_EQ(sent.header.Values("Authorization"), std::vector<std::string>{"Bearer "});
  EXPECT_EQ(sent.header.Get("Content-Type"), kJson);
  EXPECT_EQ(sent.body, "");
}

// The values include an integer past 2^53, the int64 minimum and the uint64 maximum, which must
// keep every digit, and 0.1 must stay as written. An absent key leaves Key empty and omitted,
// while explicit nulls inside key and value are kept.
TEST(StreamPreview, RecordsKeepTheirValuesExactly) {
  ServiceFixture f;
  f.fake.Route("GET", "/v1alpha2/streams/s1/preview",
               Answer(200, kJson,
                      R"({"results":[)"
                      R"({"_timestamp":1700000000123,"value":{"big":9007199254740993,"min":-9223372036854775808,)"
                      R"("max":18446744073709551615,"f":0.1,"s":"<&>"}},)"
                      R"({"_timestamp":-1,"key":{"id":[1,null]},"value":null}]})"));
  auto preview = For(f).dp.Preview("s1", kGrant);
  ASSERT_TRUE(preview) << preview.error().message();
  ASSERT_EQ(preview->Results.size(), 2u);
  const auto& first = preview->Results[0];
  EXPECT_EQ(first.Timestamp, 1700000000123);
  EXPECT_FALSE(first.Key.has_value());
  // Object keys come out sorted (big, f, max, min, s) rather than in input order, and with
  // escape_html off "<&>" stays literal.
  EXPECT_EQ(*codec::EncodeJson(first, {.indent = 0, .escape_html = false}),
            R"({"_timestamp":1700000000123,"value":{"big":9007199254740993,"f":0.1,)"
            R"("max":18446744073709551615,"min":-9223372036854775808,"s":"<&>"}})");
  EXPECT_EQ(*codec::EncodeJson(preview->Results[1]), R"({"_timestamp":-1,"key":{"id":[1,null]},"value":null})");
}

TEST(StreamPreview, IntegersOfAnyLengthKeepEveryDigit) {
  // A 401-digit integer, used both negated as the key and inside the value array, must survive
  // re-encoding, so values are not held in fixed-width numbers.
  const std::string wide = "1" + std::string(400, '0');
  ServiceFixture f;
  f.fake.Route("GET", "/v1alpha2/streams/s1/preview",
               Answer(200, kJson, R"({"results":[{"_timestamp":1,"key":-)" + wide + R"(,"value":[)" + wide + "]}]}"));
  auto preview = For(f).dp.Preview("s1", kGrant);
  ASSERT_TRUE(preview) << preview.error().message();
  ASSERT_EQ(preview->Results.size(), 1u);
  EXPECT_EQ(*codec::EncodeJson(preview->Results[0]),
            R"({"_timestamp":1,"key":-)" + wide + R"(,"value":[)" + wide + "]}");
}

TEST(StreamRecords, WriteTheirJsonAndYamlForms) {
  Stream s;
  s.Id = "s1";
  s.Name = "orders";
  s.Schema = {{.Name = "id", .Type = "INT"}};
  s.PartitionKey = {"id"};
  s.CreateTime = *core::Time::ParseRFC3339("2024-05-01T10:00:00.5Z");

  // JSON writes the zero update_time and keeps the half second of create_time as ".5".
  EXPECT_EQ(*codec::EncodeJson(s),
            R"({"id":"s1","name":"orders","schema":[{"name":"id","type":"INT"}],"partition_key":["id"],)"
            R"("create_time":"2024-05-01T10:00:00.5Z","update_time":"0001-01-01T00:00:00Z"})");
  // YAML leaves out the zero update_time, unlike JSON, and indents list items by four spaces.
  EXPECT_EQ(*codec::EncodeYaml(s),
            "id: s1\n"
            "name: orders\n"
            "schema:\n"
            "    - name: id\n"
            "      type: INT\n"
            "partition_key:\n"
            "    - id\n"
            "create_time: 2024-05-01T10:00:00.5Z\n");

  // Either text decodes back to the same JSON, so the missing YAML update_time reads as the zero
  // time.
  for (const bool asYaml : {false, true}) {
    SCOPED_TRACE(asYaml ? "yaml" : "json");
    auto text = asYaml ? *codec::EncodeYaml(s) : *codec::EncodeJson(s);
    auto back = asYaml ? codec::DecodeYaml<Stream>(text) : codec::DecodeJson<Stream>(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*codec::EncodeJson(*back), *codec::EncodeJson(s));
  }
}

}  // namespace
}  // namespace velquarin::service::v1alpha2::stream
