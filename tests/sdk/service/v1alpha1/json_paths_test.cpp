// The records of both API versions (this test program links both), read by
// every path the codec has: from the tape simdjson parses the text into, from
// the text a value at a time, from a padded response body, and through the
// parsed value. They must agree on the outcome, the error text and the record
// left behind (the parsed value as far as it holds the text's numbers); the
// table also says which documents simdjson and the tape read themselves, so
// that agreement is not reached by every path falling back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/service/v1alpha1/connection/connection.hpp"
#include "sdk/service/v1alpha1/pipeline/pipeline.hpp"
#include "sdk/service/v1alpha1/stream/stream.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"
#include "sdk/service/v1alpha2/metrics.hpp"
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"
#include "sdk/service/v1alpha2/preview/preview.hpp"
#include "sdk/service/v1alpha2/secret/secret.hpp"
#include "sdk/service/v1alpha2/stream/stream.hpp"
#include "support/json_paths.hpp"

namespace velquarin::testing {
namespace {

namespace api = service::v1alpha2;
namespace v1 = service::v1alpha1;

std::string Nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

constexpr std::string_view kSchemaV2 =
    R"({"fields":[{"kind":"physical","name":"id","type":"BIGINT"},{"kind":"computed","name":"total","expression":"a + b"},)"
    R"({"kind":"metadata","name":"ts","type":"TIMESTAMP_LTZ","key":"timestamp"}],)"
    R"("watermarks":[{"name":"ts","expression":"ts - INTERVAL '5' SECOND"},null],"constraints":{"primary_key":["id"]}})";

constexpr std::string_view kMetrics =
    R"({"sources":{"orders":{"records_in_per_second":1.5,"bytes_in_per_second":1e21,"records_in_total":9007199254740993,)"
    R"("bytes_in_total":0}},"sinks":{},"additional":{"lag":1e-7,"n":-3},"update_time":"2024-03-01T10:30:00.5+01:00"})";

// 200,000 digits, and what an error that quotes them says of the rest.
const std::string kManyDigits = "9" + std::string(199'999, '1');
const std::string kManyDigitsLeftOut = "\u2026 (200000 bytes, 132 KiB left out)";

std::vector<PathCase> Cases() {
  const std::string schema(kSchemaV2);
  const std::string metrics(kMetrics);
  const std::string connection =
      R"({"id":"c1","name":"orders","description":"<a & b>","connector":"mysql-cdc","type":"source","stream_id":"s1",)"
      R"("stream_mappings":[{"stream_id":"s1","external_resource_specifier":{"db":"d","table":"t"}},null,)"
      R"({"stream_id":"s2","external_resource_specifier":{}}],"properties":{"hostname":"db","port":"3306"},)"
      R"("schema":[{"name":"id","type":"INT"},null],"schema_v2":)" +
      schema +
      R"(,"target_state":"RUNNING","actual_state":"RUNNING","create_time":"2024-03-01T09:00:00Z",)"
      R"("update_time":"2024-03-01T10:30:00.123456789+01:00","requested_tasks":2,"actual_tasks":1,)"
      R"("requested_task_size":"small","actual_task_size":"small","last_activated_time":null,)"
      R"("last_runtime_error":{"message":"boom","timestamp":"2024-03-01T10:30:00Z"},"metrics":)" +
      metrics + "}";
  const std::string stream =
      R"({"id":"s1","name":"orders","description":"d","schema_v2":)" + schema +
      R"(,"type":"changelog","partition_key":["id"],"watermark":"ts - INTERVAL '5' SECOND",)"
      R"("properties":{"retention":"7d"},"create_time":"2024-03-01T09:00:00Z","update_time":"2024-03-02T09:00:00Z"})";
  const std::string pipeline =
      R"({"id":"p1","version":3,"active_version":2,"latest_version":3,"is_latest":true,"name":"agg","description":"",)"
      R"("type":"sql","sql":"SELECT 1","job_file_size":0,"job_arguments":"--a b","target_state":"RUNNING",)"
      R"("actual_state":"STARTING","requested_tasks":4,"actual_tasks":0,"requested_task_size":"large",)"
      R"("create_time":"2024-03-01T09:00:00Z","last_activated_time":"2024-03-01T09:05:00Z",)"
      R"("last_runtime_error":null,"metrics":)" +
      metrics + "}";
  return {
      // Every record type, as the platform writes it.
      CaseFor<api::connection::Connection>("Connection", connection, true, "ok"),
      CaseFor<api::connection::ListConnectionsResponse>("ConnectionPage",
                                                        R"({"items":[)" + connection +
                                                            R"(,{"id":"c2","stream_mappings":[],"properties":{}}],)" +
                                                            R"("next_page_token":"p2"})",
                                                        true, "ok"),
      CaseFor<api::connection::Connection>(
          "ConnectionEmptyAndAbsentContainers",
          R"({"id":"c3","stream_mappings":[],"properties":{},"schema":null,"schema_v2":{"fields":[]},)"
          R"("metrics":{"sources":{},"sinks":null,"additional":{}}})",
          true, "ok"),
      CaseFor<api::stream::Stream>("Stream", stream, true, "ok"),
      CaseFor<api::stream::ListStreamsResponse>(
          "StreamPage",
          R"({"items":[)" + stream + R"(,{"id":"s2","schema":[{"name":"a","type":"INT"}]}],"next_page_token":""})",
          true, "ok"),
      CaseFor<api::stream::StreamPreview>(
          "StreamPreview",
          R"({"results":[{"_timestamp":1709283600000,"key":{"id":7},"value":{"id":7,"amount":12.5,)"
          R"("tags":["a",null],"big":9007199254740993}},{"_timestamp":-1,"value":"text"}]})",
          true, "ok"),
      CaseFor<api::pipeline::Pipeline>("Pipeline", pipeline, true, "ok"),
      CaseFor<api::pipeline::ListPipelinesResponse>(
          "PipelinePage",
          R"({"items":[)" + pipeline + R"(,{"id":"p2","type":"custom","job_arguments":""}],"next_page_token":"n"})",
          true, "ok"),
      CaseFor<api::pipeline::ActivateDeactivatePipelineResponse>(
          "PipelineActivation", R"({"id":"p1","version":4,"target_state":"STOPPED","requested_tasks":0})", true, "ok"),
      CaseFor<api::secret::Secret>(
          "Secret",
          R"({"id":"sec1","name":"db","description":"pw","create_time":"2024-03-01T09:00:00Z","update_time":null})",
          true, "ok"),
      CaseFor<api::secret::ListSecretsResponse>(
          "SecretPage",
          R"({"items":[{"id":"a","create_time":"0001-01-01T00:00:00Z"},{"id":"b"}],"next_page_token":""})", true, "ok"),
      CaseFor<api::Metrics>("Metrics", metrics, true, "ok"),
      CaseFor<api::preview::Preview>(
          "SqlPreview",
          R"({"id":"pv1","results":[{"a":1,"b":{"c":[true,null,-1.5e3]}},{},{"s":"x"}],"next_token":"t"})", true, "ok"),
      CaseFor<v1::connection::ListConnectionsResponse>(
          "LegacyConnectionPage",
          R"({"connections":[{"id":"c1","name":"n","description":"d","type":"kafka","properties":{"a":"1"},)"
          R"("create_time":"2024-03-01T09:00:00Z","update_time":"2024-03-01T09:00:00Z"}],"next_page_token":"x"})",
          true, "ok"),
      CaseFor<v1::stream::ListStreamsResponse>(
          "LegacyStreamPage",
          R"({"streams":[{"id":"s1","name":"n","connection_id":"c1","type":"append","schema":[{"name":"a","type":"INT"}],)"
          R"("properties":{},"create_time":"2024-03-01T09:00:00Z"}],"next_page_token":""})",
          true, "ok"),
      CaseFor<v1::pipeline::ListPipelinesResponse>(
          "LegacyPipelinePage",
          R"({"pipelines":[{"id":"p1","version":2,"is_latest":false,"name":"n","sql":"SELECT 1","target_state":"RUNNING",)"
          R"("actual_state":"RUNNING","create_time":"2024-03-01T09:00:00Z"}],"next_page_token":""})",
          true, "ok"),
      CaseFor<v1::pipeline::ActivateDeactivatePipelineResponse>(
          "LegacyPipelineActivation", R"({"id":"p1","version":2,"target_state":"STOPPED"})", true, "ok"),

      // Nesting: within what simdjson reads, at its limit, and beyond it, which
      // no path reads.
      CaseFor<api::connection::Connection>("DeepUnknownValue", R"({"id":"a","extra":)" + Nested(900, "1") + "}", true,
                                           "ok", /*tape=*/false),
      CaseFor<api::connection::Connection>("UnknownValueAtTheLimit", R"({"id":"a","extra":)" + Nested(999) + "}", true,
                                           "ok", /*tape=*/false),
      CaseFor<api::connection::Connection>("UnknownValueBeyondTheLimit", R"({"id":"a","extra":)" + Nested(1000) + "}",
                                           false, "error: exceeded max depth"),
      CaseFor<api::connection::Connection>("DeeperThanTheLimit", Nested(1001), false, "error: exceeded max depth"),

      // What the tape leaves to the text reader, and what it reads as the text reader does.
      CaseFor<api::connection::Connection>("WithinTheTapesNesting", R"({"id":"a","extra":)" + Nested(254) + "}", true,
                                           "ok"),
      CaseFor<api::connection::Connection>("BeyondTheTapesNesting", R"({"id":"a","extra":)" + Nested(256) + "}", true,
                                           "ok", /*tape=*/false),
      // simdjson 3.0's On-Demand reader misreads some literals of more than 19 digits.
      CaseFor<api::Metrics>("LongFraction",
                            R"({"sources":{"s":{"bytes_in_total":0.000000007370950678976931348621574}}})", true, "ok"),
      CaseFor<api::Metrics>(
          "LongFractionBelowTheSmallestDouble",
          R"({"sources":{"s":{"bytes_in_total":-0.)" + std::string(330, '0') + R"(7370950678976931348621574}}})", true,
          "ok"),
      CaseFor<api::stream::StreamPreview>("LongFractionInAnInteger",
                                          R"({"results":[{"_timestamp":0.000000007370950678976931348621574}]})", true,
                                          "error: json: cannot unmarshal number 0.000000007370950678976931348621574 "
                                          "into Go struct field StreamPreviewResult.results._timestamp of type int64"),
      CaseFor<api::Metrics>("IntegerBeyond64Bits", R"({"additional":{"n":100000000000000000000,"m":-1e2}})", true, "ok",
                            /*tape=*/false),
      CaseFor<api::connection::Connection>(
          "LongerThanTheTapeTakes", R"({"id":"a","description":")" + std::string(std::size_t{1} << 20, 'd') + R"("})",
          true, "ok", /*tape=*/false),
      CaseFor<api::connection::Connection>(
          "IntegersAtTheirLimits",
          R"({"requested_tasks":18446744073709551615,"actual_tasks":-0,"metrics":{"additional":{"a":-9223372036854775808}}})",
          true, "ok"),
      // The tape keeps -0 as 0: a float that reads it leaves the text to the
      // text reader, which reads it as negative zero.
      CaseFor<api::Metrics>("NegativeZeros", R"({"additional":{"i":-0,"f":-0.0,"z":0,"e":-0e5}})", true, "ok",
                            /*tape=*/false),
      CaseFor<api::Metrics>("ZeroBesideNegativeZeroFloats",
                            R"({"additional":{"f":-0.0,"e":-0e5,"z":0},"update_time":"2024-03-01T10:30:00-00:00"})",
                            true, "ok"),
      CaseFor<api::connection::Connection>(
          "NegativeCount", R"({"id":"a","requested_tasks":-1})", true,
          "error: json: cannot unmarshal number -1 into Go struct field Connection.requested_tasks of type uint"),
      CaseFor<api::connection::Connection>(
          "KeysInOtherCaseAndEscaped", R"({"ID":"a","na\u006de":"n","Properties":{"k\"":"v\n"},"extra":{"id":"x"}})",
          true, "ok"),
      CaseFor<api::connection::Connection>(
          "SchemaReadAgainFromItsText",
          R"({"id":"a","schema_v2":{"fields":[{"kind":"physical","name":"x","type":5},{"kind":"computed","name":"y"}]}})",
          false, "error: json: cannot unmarshal number into Go struct field PhysicalField.type of type schema.Type"),

      // What simdjson does not read, and errors.
      CaseFor<api::connection::Connection>("InvalidUtf8AndSurrogates",
                                           "{\"id\":\"\xff\",\"name\":\"\\ud800x\",\"properties\":{\"k\xc3\":\"v\"}}",
                                           false, "ok"),
      CaseFor<api::connection::Connection>("KeyGivenTwice", R"({"id":"a","properties":{"k":"1","k":"2"},"ID":"b"})",
                                           false, "ok"),
      CaseFor<api::connection::Connection>(
          "TypeMismatchReadsTheRest", R"({"id":5,"name":"n","requested_tasks":"x","metrics":{"sources":[]}})", true,
          "error: json: cannot unmarshal number into Go struct field Connection.id of type string"),
      CaseFor<api::connection::Connection>("BadTimeStopsTheRun", R"({"id":"a","create_time":"yesterday"})", false,
                                           "error: parsing time \"yesterday\" as \"2006-01-02T15:04:05Z07:00\": "
                                           "cannot parse \"yesterday\" as \"2006\""),
      CaseFor<api::connection::Connection>("SchemaFieldWithoutKind",
                                           R"({"id":"a","schema_v2":{"fields":[{"name":"x","type":"INT"}]}})", false,
                                           "error: error parsing field 0 (name=[x]): kind not specified"),
      CaseFor<api::connection::Connection>("SchemaFieldOfUnknownKind",
                                           R"({"schema_v2":{"fields":[{"kind":"virtual","name":"x"}]}})", false,
                                           "error: unrecognized kind for field: [virtual]"),
      CaseFor<api::connection::Connection>("NumberBeyondADoubleNoFieldReads", R"({"id":"a","extra":[1e400]})", true,
                                           "ok", /*tape=*/false),
      CaseFor<api::connection::Connection>(
          "NumberBeyondADoubleAFieldReads", R"({"id":"a","requested_tasks":-1e400,"name":"n"})", true,
          "error: json: cannot unmarshal number -1e400 into Go struct field Connection.requested_tasks of type uint",
          /*tape=*/false),
      CaseFor<api::stream::StreamPreview>("NumberBeyondADoubleInAValueKeptAsText",
                                          R"({"results":[{"_timestamp":1,"value":[1,1e400]}]})", false,
                                          "error: json: cannot unmarshal number 1e400 into Go value of type float64"),
      // An error quotes at most 64 KiB of a literal, saying how much it left out.
      CaseFor<api::connection::Connection>(
          "IntegerOfManyDigitsAFieldReads", R"({"id":"a","requested_tasks":)" + kManyDigits + "}", true,
          "error: json: cannot unmarshal number " + kManyDigits.substr(0, 65536) + kManyDigitsLeftOut +
              " into Go struct field Connection.requested_tasks of type uint",
          /*tape=*/false),
      CaseFor<api::Metrics>("FloatOfManyDigitsAFieldReads", R"({"additional":{"n":)" + kManyDigits + ".5}}", true,
                            "error: json: cannot unmarshal number " + kManyDigits.substr(0, 65536) +
                                "\u2026 (200002 bytes, 132 KiB left out)" +
                                " into Go struct field Metrics.additional of type float64",
                            /*tape=*/false),
      CaseFor<api::stream::StreamPreview>("FloatOfManyDigitsInAValueKeptAsText",
                                          R"({"results":[{"_timestamp":1,"value":)" + kManyDigits + "e1}]}", false,
                                          "error: json: cannot unmarshal number " + kManyDigits.substr(0, 65536) +
                                              "\u2026 (200002 bytes, 132 KiB left out) into Go value of type float64"),

      CaseFor<api::connection::Connection>("BadLiteralInAnIgnoredMember", R"({"id":"a","extra":[tru]})", false,
                                           "error: invalid character ']' in literal true (expecting 'e')"),
      CaseFor<api::connection::Connection>("MissingCommaInAnIgnoredMember", R"({"id":"a","extra":{"x":1 "y":2}})",
                                           false, "error: invalid character '\"' after object key:value pair"),
      CaseFor<v1::connection::ListConnectionsResponse>(
          "NullItemOfAListOfRecords", R"({"connections":[{"id":"c1"},null],"next_page_token":"x"})", false,
          "error: json: cannot unmarshal null into an item of Go value of type []connection.Connection"),
      CaseFor<api::connection::ListConnectionsResponse>("TruncatedPage", R"({"items":[{"id":"a"})", false,
                                                        "error: unexpected end of JSON input"),
      CaseFor<api::connection::ListConnectionsResponse>("TrailingText", R"({"items":[]} {})", false,
                                                        "error: invalid character '{' after top-level value"),
      CaseFor<api::connection::Connection>("ScalarDocument", "null", false, "ok"),
  };
}

class JsonPathsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(JsonPathsTest, EveryPathReadsTheRecordAlike) {
  const PathCase& c = GetParam();
  const PathResult reference = c.decode(1, c.text);
  EXPECT_EQ(reference.outcome, c.outcome);
  for (std::size_t path = 2; path < kDecodePathCount; ++path) {
    EXPECT_EQ(c.decode(path, c.text), reference) << "path " << path;
  }
  const PathResult parsed = c.decode(0, c.text);
  if (ParsedValueRefusesANumber(c.text)) {
    EXPECT_TRUE(parsed.outcome.starts_with("error: json: cannot unmarshal number ")) << parsed.outcome;
  } else {
    EXPECT_EQ(parsed.outcome, NumbersAsParsed(reference.outcome));
    EXPECT_EQ(parsed.record, reference.record);
  }
  EXPECT_EQ(c.read_straight(c.text), c.straight);
  EXPECT_EQ(c.read_from_tape(c.text), c.tape);
}

INSTANTIATE_TEST_SUITE_P(Records, JsonPathsTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velquarin::testing
