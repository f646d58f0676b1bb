#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/codec/codec.hpp"
#include "sdk/service/v1alpha1/connection/client.hpp"
#include "sdk/service/v1alpha1/pipeline/client.hpp"
#include "sdk/service/v1alpha1/schema/schema.hpp"
#include "sdk/service/v1alpha1/stream/client.hpp"
#include "support/recording_transport.hpp"
#include "support/service_fixture.hpp"

namespace velquarin::service::v1alpha1 {
namespace {

using testing::ExpectedRequest;
using testing::Reply;

const std::string kConnection = R"({"id":"c1","name":"k","type":"kafka","create_time":"2024-01-02T03:04:05Z"})";
const std::string kPipeline =
    R"({"id":"p1","version":3,"is_latest":true,"name":"n","sql":"SELECT 1",)"
    R"("target_state":"RUNNING","actual_state":"FINISHED","create_time":"2024-01-02T03:04:05Z"})";
const std::string kStream = R"({"id":"s1","name":"s","connection_id":"c1","type":"internal","schema":[]})";

struct LegacyServiceTest : ::testing::Test, testing::ServiceFixture {
  connection::Client connections{client};
  std::shared_ptr<pipeline::Client> pipelines = pipeline::NewClient(client);
  stream::Client streams{client};
};

TEST_F(LegacyServiceTest, EachOperationSendsItsRequest) {
  const std::string json = "application/json";
  const Reply noContent{200, "", "", {}};
  const testing::SentCase<LegacyServiceTest> cases[] = {
      {"connection create leaves out empty description and properties",
       [](auto& t) { return testing::Done(t.connections.Create({.Name = "k", .Type = "kafka"})); },
       Reply{201, json, kConnection, {}},
       {"POST", "/v1alpha1/connections", {}, json, json, "", R"({"name":"k","type":"kafka"})"}},
      {"connection get escapes the id as one segment",
       [](auto& t) { return testing::Done(t.connections.Get("../c 1")); },
       Reply{200, json, kConnection, {}},
       {"GET", "/v1alpha1/connections/..%2Fc%201", {}, json, "", "", ""}},
      {"connection update with only an id; a removed property is null",
       [](auto& t) {
         return testing::Done(t.connections.Update({.Id = "c1", .Properties = {{"a", std::nullopt}, {"b", "1"}}}));
       },
       Reply{200, json, kConnection, {}},
       {"PATCH", "/v1alpha1/connections/c1", {}, json, json, "", R"({"id":"c1","properties":{"a":null,"b":"1"}})"}},
      {"connection delete",
       [](auto& t) { return t.connections.Delete("c1"); },
       noContent,
       {"DELETE", "/v1alpha1/connections/c1", {}, "", "", "", ""}},
      {"connection list sends an empty token",
       [](auto& t) { return testing::Done(t.connections.List(50, "")); },
       Reply{200, json, R"({"connections":[]})", {}},
       {"GET", "/v1alpha1/connections", {"page_size=50", "page_token="}, json, "", "", ""}},
      {"pipeline get without version sends no query",
       [](auto& t) { return testing::Done(t.pipelines->Get("p1", "")); },
       Reply{200, json, kPipeline, {}},
       {"GET", "/v1alpha1/pipelines/p1", {}, json, "", "", ""}},
      {"pipeline get with a version",
       [](auto& t) { return testing::Done(t.pipelines->Get("p1", "latest")); },
       Reply{200, json, kPipeline, {}},
       {"GET", "/v1alpha1/pipelines/p1", {"version=latest"}, json, "", "", ""}},
      {"pipeline activate sends force false, no body and no Content-Type",
       [](auto& t) { return testing::Done(t.pipelines->Activate("p1", "", false)); },
       Reply{200, json, R"({"id":"p1","version":3,"target_state":"RUNNING"})", {}},
       {"POST", "/v1alpha1/pipelines/p1/activate", {"force=false"}, json, "", "", ""}},
      {"pipeline deactivate with version and force",
       [](auto& t) { return testing::Done(t.pipelines->Deactivate("p1", "2", true)); },
       Reply{200, json, R"({"id":"p1","version":2,"target_state":"STOPPED"})", {}},
       {"POST", "/v1alpha1/pipelines/p1/deactivate", {"force=true", "version=2"}, json, "", "", ""}},
      {"pipeline update leaves out empty texts",
       [](auto& t) { return testing::Done(t.pipelines->Update({.Id = "p1", .Sql = "SELECT 2"})); },
       Reply{200, json, kPipeline, {}},
       {"PATCH", "/v1alpha1/pipelines/p1", {}, json, json, "", R"({"id":"p1","sql":"SELECT 2"})"}},
      {"stream create without a schema writes it as null",
       [](auto& t) { return testing::Done(t.streams.Create({.Name = "s", .ConnectionId = "c1", .Type = "internal"})); },
       Reply{201, json, kStream, {}},
       {"POST",
        "/v1alpha1/streams",
        {},
        json,
        json,
        "",
        R"({"name":"s","connection_id":"c1","type":"internal","schema":null})"}},
      {"stream update sends only the schema's name and type",
       [](auto& t) {
         return testing::Done(
             t.streams.Update({.Id = "s1", .Schema = {{.Name = "id", .Type = "bigint", .NotNull = true}}}));
       },
       Reply{200, json, kStream, {}},
       {"PATCH",
        "/v1alpha1/streams/s1",
        {},
        json,
        json,
        "",
        R"({"id":"s1","schema":[{"name":"id","type":"bigint"}]})"}},
      {"stream list",
       [](auto& t) { return testing::Done(t.streams.List(0, "t2")); },
       Reply{200, json, R"({"streams":[]})", {}},
       {"GET", "/v1alpha1/streams", {"page_size=0", "page_token=t2"}, json, "", "", ""}},
  };
  testing::ExpectEachSent(*this, cases, *this);
}

TEST_F(LegacyServiceTest, OnlyTheExpectedAnswerIsAccepted) {
  struct Case {
    std::string name;
    std::function<core::Status(LegacyServiceTest&)> call;
    std::string method;
    std::string path;
    Reply reply;
    std::string error;  // "" for an unsupported response of the reply's status
  };
  const Case cases[] = {
      {"create answered with 200", [](auto& t) { return testing::Done(t.streams.Create({.Name = "s"})); }, "POST",
       "/v1alpha1/streams", Reply{200, "application/json", kStream, {}}, ""},
      {"a Content-Type with parameters", [](auto& t) { return testing::Done(t.connections.Get("c1")); }, "GET",
       "/v1alpha1/connections/c1", Reply{200, "application/json; charset=utf-8", kConnection, {}}, ""},
      {"delete answered with a Content-Type", [](auto& t) { return t.pipelines->Delete("p1"); }, "DELETE",
       "/v1alpha1/pipelines/p1", Reply{200, "application/json", "{}", {}}, ""},
      {"a null body", [](auto& t) { return testing::Done(t.connections.Get("c1")); }, "GET", "/v1alpha1/connections/c1",
       Reply{200, "application/json", "null", {}}, "empty response from server (GET /v1alpha1/connections/{id})"},
      {"a null item in a listing", [](auto& t) { return testing::Done(t.pipelines->List(5, "")); }, "GET",
       "/v1alpha1/pipelines", Reply{200, "application/json", R"({"pipelines":[null]})", {}},
       "empty item in response from server (GET /v1alpha1/pipelines)"},
      {"a state given as a number", [](auto& t) { return testing::Done(t.pipelines->Get("p1", "")); }, "GET",
       "/v1alpha1/pipelines/p1", Reply{200, "application/json", R"({"target_state":1})", {}},
       "json: cannot unmarshal number into Go struct field Pipeline.target_state of type "
       "pipeline.TargetPipelineState"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.Route(c.method, c.path, c.reply);
    const auto status = c.call(*this);
    ASSERT_FALSE(status);
    if (c.error.empty()) {
      EXPECT_EQ(testing::UnsupportedStatus(status), c.reply.status) << status.error().message();
    } else {
      EXPECT_EQ(status.error().message(), c.error);
    }
  }
}

// The loopback server gives every body a Content-Type, so this answer comes
// from a recording transport.
TEST(LegacyDeleteTest, ABodyWithoutContentTypeIsRefused) {
  testing::RecordingTransport rec;
  rec.Push(testing::RecordingTransport::Json(200, "{}", ""));
  const stream::Client streams{testing::RecordedClient(rec, {WithServerOverride("https://cp.example")})};
  const auto deleted = streams.Delete("s1");
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().message(), "no response object configured but 2B response received");
}

TEST(LegacyPipelineStateTest, NamesAreReadExactlyAndWrittenBack) {
  struct Case {
    std::string wire;
    std::string written;
  };
  for (const Case& c : {Case{"FINISHED", "FINISHED"}, Case{"STOPPING", "UNKNOWN"}, Case{"failed", "UNKNOWN"},
                        Case{"FAILED", "FAILED"}, Case{"", "UNKNOWN"}}) {
    SCOPED_TRACE(c.wire);
    auto decoded = codec::DecodeJson<pipeline::Pipeline>(R"({"actual_state":")" + c.wire + R"("})");
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(pipeline::String(decoded->ActualState), c.written);
  }
  auto finished = codec::DecodeJson<pipeline::Pipeline>(R"({"actual_state":"FINISHED","target_state":"STOPPED"})");
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->ActualState, pipeline::ActualPipelineStateFinished);
  EXPECT_EQ(static_cast<int>(finished->TargetState), 2);
}

TEST(LegacyRecordsTest, ZeroTimesAreWrittenInJsonAndLeftOutOfYaml) {
  const connection::Connection bare{.Id = "c1", .Name = "k", .Type = "kafka"};
  auto json = codec::EncodeJson(bare);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, R"({"id":"c1","name":"k","type":"kafka","create_time":"0001-01-01T00:00:00Z",)"
                   R"("update_time":"0001-01-01T00:00:00Z"})");
  auto yaml = codec::EncodeYaml(bare);
  ASSERT_TRUE(yaml);
  EXPECT_EQ(*yaml, "id: c1\nname: k\ntype: kafka\ncreate_time: 0001-01-01T00:00:00Z\n");
}

TEST(LegacySchemaTest, ChecksAndConstraintsHaveTheirTextForms) {
  struct Literal : schema::expr::Expr {
    [[nodiscard]] std::string String() const override { return "a > 0"; }
  };
  const schema::Check check{std::make_shared<Literal>()};
  EXPECT_EQ(check.String(), "CHECK (a > 0)");
  const schema::Constraint constraint{"positive", std::make_shared<schema::Check>(check)};
  EXPECT_EQ(constraint.MarshalText(), "CONSTRAINT positive CHECK (a > 0)");
}

}  // namespace
}  // namespace velquarin::service::v1alpha1
