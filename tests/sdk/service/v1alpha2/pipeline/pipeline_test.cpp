/*
 * Tests the v1alpha2 pipeline clients. A table of cases run through ExpectEachSent checks the
 * request each control-plane and data-plane operation sends. Further tests cover answers with an
 * unaccepted status or content type, null bodies and null list items, decoding of a page, and the
 * JSON and YAML forms of a Pipeline. They also check 64-bit task counts, exact pipeline type names
 * and the messages of request validation. PipelineServiceTest joins gtest's Test with
 * ServiceFixture, so cp and dp wrap the fixture's client and its fake records every request.
 */
#include "sdk/service/v1alpha2/pipeline/service.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/codec/codec.hpp"
#include "support/service_fixture.hpp"

namespace velquarin::service::v1alpha2::pipeline {
namespace {

using testing::ExpectedRequest;
using testing::Reply;

// A minimal pipeline answer for cases that only need some pipeline back.
const std::string kPipelineJson = R"({"id":"p1","name":"orders"})";

// Base classes are built before members, so client already exists when cp and dp are constructed
// from it.
struct PipelineServiceTest : ::testing::Test, testing::ServiceFixture {
  ControlPlaneClient cp{client};
  DataPlaneClient dp{client};
};

using SentCase = testing::SentCase<const ControlPlaneClient, const DataPlaneClient>;

TEST_F(PipelineServiceTest, EachOperationSendsItsRequest) {
  // The request text is not JSON and must be sent as the body unchanged, with Authorization
  // "Bearer dp-tok".
  const common::DataPlaneRequestAndToken grant{.DataPlaneRequest = "opaque <not json>", .Token = "dp-tok"};
  const Reply created{201, "application/json", kPipelineJson, {}};
  const Reply ok{200, "application/json", kPipelineJson, {}};
  const Reply token{200, "application/json", R"({"data_plane_request":"r","token":"t"})", {}};
  const Reply activated{200, "application/json", R"({"id":"p1","version":2,"target_state":"RUNNING"})", {}};
  const std::string json = "application/json";

  // Each row gives a label, a call taking the control-plane and data-plane clients, the reply and
  // the expected request. Ids are escaped into one segment: "p 1" becomes p%201 and "../p1"
  // becomes ..%2Fp1.
  const SentCase cases[] = {
      {"create sql",
       [](auto& c, auto&) { return testing::Done(c.Create({.Name = "orders", .Description = "", .Sql = "a < b"})); },
       created,
       {"POST", "/v1alpha2/pipelines", {}, json, json, "", R"({"name":"orders","sql":"a \u003c b"})"}},
      {"create custom",
       [](auto& c, auto&) {
         // Every field is set here, so all three appear in the body.
         return testing::Done(c.CreateCustom({.Name = "jar", .Description = "d", .JobArguments = "--k v"}));
       },
       created,
       {"POST",
        "/v1alpha2/pipelines/custom",
        {},
        json,
        json,
        "",
        R"({"name":"jar","description":"d","job_arguments":"--k v"})"}},
      {"get, no version or view",
       [](auto& c, auto&) { return testing::Done(c.Get("p 1", "", "")); },
       ok,
       {"GET", "/v1alpha2/pipelines/p%201", {}, json, "", "", ""}},
      {"get with version and view",
       [](auto& c, auto&) { return testing::Done(c.Get("p1", "latest", "full")); },
       ok,
       {"GET", "/v1alpha2/pipelines/p1", {"version=latest", "view=full"}, json, "", "", ""}},
      {"update leaves the id out of the body",
       [](auto& c, auto&) { return testing::Done(c.Update({.Id = "p1", .Name = "n", .Description = "", .Sql = "s"})); },
       ok,
       {"PATCH", "/v1alpha2/pipelines/p1", {}, json, json, "", R"({"name":"n","sql":"s"})"}},
      {"update custom without a new job file",
       [](auto& c, auto&) {
         // The empty name and job arguments are left out, leaving {"description":"d"}.
         // use_new_job_file=false is still sent.
         return testing::Done(c.UpdateCustom({.Id = "p1", .Name = "", .Description = "d", .JobArguments = ""}));
       },
       ok,
       {"PATCH",
        "/v1alpha2/pipelines/custom/p1",
        {"use_new_job_file=false"},
        json,
        json,
        "",
        R"({"description":"d"})"}},
      {"update custom with a new job file",
       [](auto& c, auto&) {
         // UseNewJobFile turns the flag in the query to true. Only the non-empty job arguments go
         // in the body.
         return testing::Done(
             c.UpdateCustom({.Id = "p1", .Name = "", .Description = "", .JobArguments = "--x", .UseNewJobFile = true}));
       },
       ok,
       {"PATCH",
        "/v1alpha2/pipelines/custom/p1",
        {"use_new_job_file=true"},
        json,
        json,
        "",
        R"({"job_arguments":"--x"})"}},
      {"delete",
       [](auto& c, auto&) { return c.Delete("../p1"); },
       Reply{200, "", "", {}},
       {"DELETE", "/v1alpha2/pipelines/..%2Fp1", {}, "", "", "", ""}},
      {"list, first page",
       [](auto& c, auto&) { return testing::Done(c.List(50, "")); },
       Reply{200, "application/json", R"({"items":[]})", {}},
       {"GET", "/v1alpha2/pipelines", {"page_size=50", "page_token="}, json, "", "", ""}},
      {"activate with nothing optional",
       [](auto& c, auto&) { return testing::Done(c.Activate("p1", "", false, std::nullopt, std::nullopt)); },
       activated,
       {"POST", "/v1alpha2/pipelines/p1/activate", {"force=false"}, json, json, "", "null"}},
      {"activate with everything",
       [](auto& c, auto&) {
         ActivatePipelineRequest request;
         // Only StartPositions is set, so the unset TaskSize is expected as "task_size":null.
         request.StartPositions = std::map<std::string, StartPosition>{{"s", {"earliest", ""}}};
         // A task count of 0u is still sent as tasks=0, and the version "3" goes into the query.
         return testing::Done(c.Activate("p1", "3", true, 0u, request));
       },
       activated,
       {"POST",
        "/v1alpha2/pipelines/p1/activate",
        {"force=true", "tasks=0", "version=3"},
        json,
        json,
        "",
        R"({"start_positions":{"s":{"type":"earliest","value":""}},"task_size":null})"}},
      {"deactivate",
       [](auto& c, auto&) { return testing::Done(c.Deactivate("p1", "", true)); },
       activated,
       {"POST", "/v1alpha2/pipelines/p1/deactivate", {"force=true"}, json, "", "", ""}},
      {"metrics token never sends the version",
       [](auto& c, auto&) { return testing::Done(c.GetMetricsToken("p1", "7")); },
       token,
       {"POST", "/v1alpha2/pipelines/p1/metrics/token", {}, json, "", "", ""}},
      {"upload token sends an empty version",
       [](auto& c, auto&) { return testing::Done(c.GetFileUploadToken("p1", "")); },
       token,
       {"POST", "/v1alpha2/pipelines/custom/p1/job-file-token", {"version="}, json, "", "", ""}},
      {"metrics on the data plane",
       [&](auto&, auto& d) { return testing::Done(d.GetMetrics("p1", "7", grant)); },
       Reply{200, "application/json", R"({"sources":{}})", {}},
       {"POST", "/v1alpha2/pipelines/p1/metrics", {}, json, json, "Bearer dp-tok", "opaque <not json>"}},
  };
  // Runs every case against this fixture's fake with the two clients.
  testing::ExpectEachSent(*this, cases, cp, dp);
}

// Create accepts only 201 and delete only 200. Get refuses a content type that carries a charset.
// UnsupportedStatus yields the status code the refusal reports.
TEST_F(PipelineServiceTest, AnswersOutsideTheAcceptedOneAreRefused) {
  struct Case {
    std::string name;
    std::string method, path;
    Reply reply;
    std::function<core::Status(const ControlPlaneClient&)> call;
    int unsupported;
  };
  const Case cases[] = {
      {"create answered 200", "POST", "/v1alpha2/pipelines", Reply{200, "application/json", kPipelineJson, {}},
       [](auto& c) { return testing::Done(c.Create({.Name = "n", .Description = "", .Sql = "s"})); }, 200},
      {"delete answered 204", "DELETE", "/v1alpha2/pipelines/p1", Reply{204, "", "", {}},
       [](auto& c) { return c.Delete("p1"); }, 204},
      {"get with a charset", "GET", "/v1alpha2/pipelines/p1",
       Reply{200, "application/json; charset=utf-8", kPipelineJson, {}},
       [](auto& c) { return testing::Done(c.Get("p1", "", "")); }, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture. Each case routes a different method and path, so no route
    // overrides another.
    fake.Route(c.method, c.path, c.reply);
    EXPECT_EQ(testing::UnsupportedStatus(c.call(cp)), c.unsupported);
  }
}

// A null body and a null list item both fail, and the message names the operation by its path
// template with {id}.
TEST_F(PipelineServiceTest, NullBodiesAndNullItemsAreErrors) {
  fake.Route("GET", "/v1alpha2/pipelines/p1", Reply{200, "application/json", "null", {}});
  fake.Route("GET", "/v1alpha2/pipelines", Reply{200, "application/json", R"({"items":[{"id":"a"},null]})", {}});

  const auto got = cp.Get("p1", "", "");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "empty response from server (GET /v1alpha2/pipelines/{id})");
  const auto page = cp.List(10, "");
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().message(), "empty item in response from server (GET /v1alpha2/pipelines)");
}

// QuerySet compares the query as a multiset, so the order of page_size and page_token does not
// matter.
TEST_F(PipelineServiceTest, ListDecodesOnePage) {
  fake.Route("GET", "/v1alpha2/pipelines",
             Reply{200, "application/json", R"({"next_page_token":"n2","items":[{"id":"a"},{"id":"b"}]})", {}});
  const auto page = cp.List(2, "n1");
  ASSERT_TRUE(page) << page.error().message();
  EXPECT_EQ(page->NextPageToken, "n2");
  ASSERT_EQ(page->Items.size(), 2u);
  EXPECT_EQ(page->Items[1].Id, "b");
  EXPECT_EQ(testing::QuerySet(Only().query), (std::multiset<std::string>{"page_size=2", "page_token=n1"}));
}

TEST(PipelineRecordTest, JsonKeepsTheWireForm) {
  struct Case {
    std::string name, in, out;
  };
  // Decoding and re-encoding this must give it back unchanged, including the .5 fraction of a
  // second, the +01:00 offset and the escaped <.
  const std::string full =
      R"({"id":"p1","version":3,"active_version":2,"latest_version":4,"is_latest":false,"name":"orders",)"
      R"("description":"a \u003c b","type":"CUSTOM_JAR","job_file_size":1048576,"job_arguments":"--k v",)"
      R"("target_state":"RUNNING","actual_state":"STARTING","requested_tasks":2,"actual_tasks":1,)"
      R"("requested_task_size":"small","actual_task_size":null,"create_time":"2024-03-01T10:00:00.5+01:00",)"
      R"("last_activated_time":"2024-03-02T00:00:00Z","last_runtime_error":{"message":"boom",)"
      R"("timestamp":"2024-03-02T00:00:01Z"},"metrics":{"sources":null,"sinks":null,"additional":null,)"
      R"("update_time":"0001-01-01T00:00:00Z"}})";
  // The bare case shows the rules for an empty pipeline. Empty description and sql and a zero
  // job_file_size are left out, and active_version is null while latest_version is 0. Zero times
  // are written out.
  const Case cases[] = {
      {"every field", full, full},
      {"bare: empty texts and zero size left out, absent values null, zero times written", R"({"id":"p"})",
       R"({"id":"p","version":0,"active_version":null,"latest_version":0,"is_latest":false,"name":"","type":"",)"
       R"("target_state":"UNKNOWN","actual_state":"UNKNOWN","requested_tasks":0,"actual_tasks":0,)"
       R"("requested_task_size":null,"actual_task_size":null,"create_time":"0001-01-01T00:00:00Z",)"
       R"("last_activated_time":"0001-01-01T00:00:00Z","last_runtime_error":{"message":"",)"
       R"("timestamp":"0001-01-01T00:00:00Z"},"metrics":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pipeline = codec::DecodeJson<Pipeline>(c.in);
    ASSERT_TRUE(pipeline) << pipeline.error().message();
    EXPECT_EQ(codec::EncodeJson(*pipeline).value(), c.out);
  }
}

// Task counts are unsigned 64-bit integers, in a pipeline and in an activation answer.
TEST(PipelineRecordTest, TaskCountsTakeSixtyFourBits) {
  // A count of 2^32 must fit, and the largest uint64 must round-trip. 2^64 fails for both records.
  // -1 fails only for the pipeline, because the activation answer has no actual_tasks to read.
  // After a failed decode both counts are expected to stay 0.
  struct Case {
    std::string name;
    std::string json;
    std::uint64_t requested, actual;
    std::string error;             // of the pipeline; "" for none
    std::string activation_error;  // of the activation answer, which has no actual_tasks
  };
  const Case cases[] = {
      {"Beyond32Bits", R"({"requested_tasks":4294967296,"actual_tasks":4294967297})", 4294967296u, 4294967297u, "", ""},
      {"Largest", R"({"requested_tasks":18446744073709551615,"actual_tasks":0})", 18446744073709551615u, 0, "", ""},
      {"Beyond64Bits", R"({"requested_tasks":18446744073709551616})", 0, 0,
       "json: cannot unmarshal number 18446744073709551616 into Go struct field Pipeline.requested_tasks of type uint",
       "json: cannot unmarshal number 18446744073709551616 into Go struct field "
       "ActivateDeactivatePipelineResponse.requested_tasks of type uint"},
      {"Negative", R"({"actual_tasks":-1})", 0, 0,
       "json: cannot unmarshal number -1 into Go struct field Pipeline.actual_tasks of type uint", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pipeline pipeline;
    // Decoding goes into a default Pipeline, so the counts checked below are its zeros when
    // decoding fails.
    const auto decoded = codec::DecodeJsonInto(c.json, pipeline);
    EXPECT_EQ(decoded ? "" : decoded.error().message(), c.error);
    EXPECT_EQ(pipeline.RequestedTasks, c.requested);
    EXPECT_EQ(pipeline.ActualTasks, c.actual);

    // The same text is decoded as an activation answer, whose error names its own type.
    ActivateDeactivatePipelineResponse activation;
    const auto answer = codec::DecodeJsonInto(c.json, activation);
    EXPECT_EQ(answer ? "" : answer.error().message(), c.activation_error);
    EXPECT_EQ(activation.RequestedTasks, c.requested);
  }
}

TEST(PipelineRecordTest, YamlReadsBackWhatItWrites) {
  Pipeline p;
  p.Id = "p1";
  // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold, so the YAML must write
  // and read it exactly.
  p.Version = 9007199254740993;
  p.ActiveVersion = 1;
  p.Name = "orders";
  p.Type = "SQL";
  p.Sql = "SELECT 1";
  p.TargetState = TargetObjectStateStopped;
  p.RequestedTaskSize = "medium";
  p.CreateTime = core::Time::ParseRFC3339("2024-03-01T10:00:00+01:00").value();
  const std::string yaml = codec::EncodeYaml(p).value();
  // Nested last_runtime_error is indented four spaces, and its empty message is quoted. Absent
  // sizes and metrics are written as null.
  EXPECT_EQ(yaml,
            "id: p1\n"
            "version: 9007199254740993\n"
            "active_version: 1\n"
            "latest_version: 0\n"
            "is_latest: false\n"
            "name: orders\n"
            "type: SQL\n"
            "sql: SELECT 1\n"
            "target_state: STOPPED\n"
            "actual_state: UNKNOWN\n"
            "requested_tasks: 0\n"
            "actual_tasks: 0\n"
            "requested_task_size: medium\n"
            "actual_task_size: null\n"
            "create_time: 2024-03-01T10:00:00+01:00\n"
            "last_activated_time: 0001-01-01T00:00:00Z\n"
            "last_runtime_error:\n"
            "    message: \"\"\n"
            "    timestamp: 0001-01-01T00:00:00Z\n"
            "metrics: null\n");
  // The decoded record is compared with the original through their JSON encodings.
  auto back = codec::DecodeYaml<Pipeline>(yaml);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(codec::EncodeJson(*back).value(), codec::EncodeJson(p).value());
}

TEST(PipelineTypeTest, OnlyExactNamesAreKnown) {
  struct Case {
    std::string text;
    std::optional<PipelineType> type;
  };
  // Only the exact upper-case names are known. Lower or mixed case, the empty text and a trailing
  // space all fail.
  const Case cases[] = {
      {"SQL", PipelineTypeSQL}, {"CUSTOM_JAR", PipelineTypeCustomJar}, {"sql", {}}, {"Sql", {}}, {"", {}}, {"SQL ", {}},
  };
  for (const auto& c : cases) {
    const auto got = TypeFromString(c.text);
    if (c.type) {
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(*got, *c.type);
      // Value gives back the exact text the type was parsed from.
      EXPECT_EQ(got->Value(), c.text);
    } else {
      ASSERT_FALSE(got) << c.text;
      // The message ends with the rejected text, even when that text is empty.
      EXPECT_EQ(got.error().message(), "unknown pipeline type: " + c.text);
    }
  }
}

TEST(PipelineRequestTest, ValidateNamesWhatIsMissingOrClashing) {
  // One message covers both clashes: SQL given with job arguments, or SQL given with a job file.
  const std::string both = "invalid update request. Both SQL query and custom jar properties were provided";
  // SQL create needs both name and SQL and joins the missing ones with ", ", name first. Custom
  // create needs only a name. Update positional fields are id, name, description, sql, job file,
  // job arguments, and any one of description, job file or sql alone passes. An id with nothing
  // else counts as empty.
  const testing::ValidationCase cases[] = {
      {"sql create, nothing", CreateSqlPipelineRequest{}.Validate(), "name is required, SQL is required"},
      {"sql create, no sql", CreateSqlPipelineRequest{.Name = "n", .Description = "", .Sql = ""}.Validate(),
       "SQL is required"},
      {"sql create, no name", CreateSqlPipelineRequest{.Name = "", .Description = "", .Sql = "s"}.Validate(),
       "name is required"},
      {"sql create, complete", CreateSqlPipelineRequest{.Name = "n", .Description = "", .Sql = "s"}.Validate(), ""},
      {"custom create, no name", CreateCustomPipelineRequest{}.Validate(), "name is required"},
      {"custom create, named",
       CreateCustomPipelineRequest{.Name = "n", .Description = "", .JobArguments = ""}.Validate(), ""},
      // id, name, description, sql, job file, job arguments
      {"update, sql and job arguments", UpdatePipelineRequest{"p", "n", "", "s", "", "a"}.Validate(), both},
      {"update, sql and job file", UpdatePipelineRequest{"", "", "", "s", "j", ""}.Validate(), both},
      {"update, id alone", UpdatePipelineRequest{"p", "", "", "", "", ""}.Validate(), "update request cannot be empty"},
      {"update, nothing at all", UpdatePipelineRequest{}.Validate(), "update request cannot be empty"},
      {"update, description alone", UpdatePipelineRequest{"p", "", "d", "", "", ""}.Validate(), ""},
      {"update, job file alone", UpdatePipelineRequest{"p", "", "", "", "j", ""}.Validate(), ""},
      {"update, sql alone", UpdatePipelineRequest{"p", "", "", "s", "", ""}.Validate(), ""},
  };
  // Cases expecting "" must validate without error.
  testing::ExpectValidation(cases);
}

}  // namespace
}  // namespace velquarin::service::v1alpha2::pipeline
