/*
 * Tests codec round trips of shared records: Metrics, RuntimeError and DataPlaneRequestAndToken.
 * Each test checks the exact JSON or YAML text and then decodes that text back, expecting the same
 * values. That includes timestamps with a non-UTC offset and nanoseconds, numbers printed in
 * exponent form, and keys that must always be written.
 */
#include <gtest/gtest.h>

#include "core/codec/codec.hpp"
#include "sdk/service/v1alpha2/common/data_plane.hpp"
#include "sdk/service/v1alpha2/metrics.hpp"
#include "sdk/service/v1alpha2/runtime_error.hpp"

namespace velquarin::service::v1alpha2 {
namespace {

// The values are picked to show formatting: 1e-7 and 1e21 print in exponent form, 0.1 + 0.2 prints
// as 0.30000000000000004, and the time carries nanoseconds and a +05:30 offset.
Metrics Sample() {
  Metrics m;
  m.Sources = {{"_total", {2048, 12.5, 100, 0.25}}, {"orders", {1024, 6.25, 50, 1e-7}}};
  m.Sinks = {{"_total", {1e21, 1e6, 3, 0}}};
  m.Additional = {{"lag", 0.1 + 0.2}};
  m.UpdateTime = core::Time::ParseRFC3339("2024-05-06T07:08:09.123456789+05:30").value();
  return m;
}

// Compares the encoded JSON text and then the UpdateTime values directly.
void ExpectSame(const Metrics& a, const Metrics& b) {
  EXPECT_EQ(codec::EncodeJson(a).value(), codec::EncodeJson(b).value());
  EXPECT_EQ(a.UpdateTime, b.UpdateTime);
}

// Empty maps are written as null in JSON but as {} in YAML, the zero time is written as
// 0001-01-01T00:00:00Z, and no key is left out.
TEST(MetricsTest, FreshRecordStillWritesEveryKey) {
  EXPECT_EQ(codec::EncodeJson(Metrics{}).value(),
            R"({"sources":null,"sinks":null,"additional":null,"update_time":"0001-01-01T00:00:00Z"})");
  EXPECT_EQ(codec::EncodeYaml(Metrics{}).value(),
            "sources: {}\nsinks: {}\nadditional: {}\nupdate_time: 0001-01-01T00:00:00Z\n");
}

// The top-level keys follow the declared order while map entries are sorted, so _total comes
// before orders. In JSON, 1e6 prints as 1000000 and 1e21 as 1e+21.
TEST(MetricsTest, JsonKeepsTheTotalsAndReadsBack) {
  const std::string json = codec::EncodeJson(Sample()).value();
  EXPECT_EQ(json, R"({"sources":{"_total":{"bytes_in_total":2048,"bytes_in_per_second":12.5,"records_in_total":100,)"
                  R"("records_in_per_second":0.25},"orders":{"bytes_in_total":1024,"bytes_in_per_second":6.25,)"
                  R"("records_in_total":50,"records_in_per_second":1e-7}},"sinks":{"_total":{"bytes_out_total":1e+21,)"
                  R"("bytes_out_per_second":1000000,"records_out_total":3,"records_out_per_second":0}},)"
                  R"("additional":{"lag":0.30000000000000004},"update_time":"2024-05-06T07:08:09.123456789+05:30"})");
  auto back = codec::DecodeJson<Metrics>(json);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  ExpectSame(*back, Sample());
  EXPECT_EQ(back->Sources.at("_total").RecordsInTotal, 100);
}

// YAML indents four spaces and writes exponents with at least two digits, e.g. 1e-07 and 1e+06.
TEST(MetricsTest, YamlKeepsTheTotalsAndReadsBack) {
  const std::string yaml = codec::EncodeYaml(Sample()).value();
  EXPECT_EQ(yaml,
            "sources:\n"
            "    _total:\n"
            "        bytes_in_total: 2048\n"
            "        bytes_in_per_second: 12.5\n"
            "        records_in_total: 100\n"
            "        records_in_per_second: 0.25\n"
            "    orders:\n"
            "        bytes_in_total: 1024\n"
            "        bytes_in_per_second: 6.25\n"
            "        records_in_total: 50\n"
            "        records_in_per_second: 1e-07\n"
            "sinks:\n"
            "    _total:\n"
            "        bytes_out_total: 1e+21\n"
            "        bytes_out_per_second: 1e+06\n"
            "        records_out_total: 3\n"
            "        records_out_per_second: 0\n"
            "additional:\n"
            "    lag: 0.30000000000000004\n"
            "update_time: 2024-05-06T07:08:09.123456789+05:30\n");
  auto back = codec::DecodeYaml<Metrics>(yaml);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  ExpectSame(*back, Sample());
}

// The -08:00 offset survives both formats. With escape_html off, <, > and & stay literal in JSON.
// YAML quotes the message because it holds ": ", which a plain scalar cannot. A zero RuntimeError
// still writes an empty message and the zero time.
TEST(RuntimeErrorTest, RoundTripsKeepTheTimestampsZone) {
  RuntimeError e{"task failed: <oom> & retry", core::Time::ParseRFC3339("2024-01-02T03:04:05-08:00").value()};
  const std::string json = codec::EncodeJson(e, {.escape_html = false}).value();
  EXPECT_EQ(json, R"({"message":"task failed: <oom> & retry","timestamp":"2024-01-02T03:04:05-08:00"})");
  const std::string yaml = codec::EncodeYaml(e).value();
  EXPECT_EQ(yaml, "message: 'task failed: <oom> & retry'\ntimestamp: 2024-01-02T03:04:05-08:00\n");
  for (auto back : {codec::DecodeJson<RuntimeError>(json), codec::DecodeYaml<RuntimeError>(yaml)}) {
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Message, e.Message);
    EXPECT_EQ(back->Timestamp, e.Timestamp);
  }
  EXPECT_EQ(codec::EncodeJson(RuntimeError{}).value(), R"({"message":"","timestamp":"0001-01-01T00:00:00Z"})");
}

// An empty record still writes both keys. Decoding ignores the unknown "expires" key and the key
// order, and the request text keeps its inner JSON as one unescaped string.
TEST(DataPlaneRequestAndTokenTest, KeysAreNeverLeftOut) {
  EXPECT_EQ(codec::EncodeJson(common::DataPlaneRequestAndToken{}).value(), R"({"data_plane_request":"","token":""})");
  auto read = codec::DecodeJson<common::DataPlaneRequestAndToken>(
      R"({"token":"t0k","data_plane_request":"{\"opaque\": [1, 2]}","expires":"later"})");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->DataPlaneRequest, R"({"opaque": [1, 2]})");
  EXPECT_EQ(read->Token, "t0k");
}

}  // namespace
}  // namespace velquarin::service::v1alpha2
