// Floats as the built program writes them in JSON, YAML and the plain view:
// the shortest digits that read back (padded with zeros, never the binary
// value's own digits, beyond 2^53), and negative zero as -0 whether the
// server wrote it -0 or -0.0.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "machine.hpp"
#include "support/platform/wire.hpp"

namespace velquarin::e2e {
namespace {

using velquarin::testing::Reply;

// The same values sit under sources.orders and under additional, so each format is checked on
// both. 12345678901234567890.0 lies between 2^63 and 2^64, where doubles are 2048 apart, so 17
// significant digits are enough to read it back. 9007199254740994 is 2^53 + 2, which a double
// holds exactly, and 5e-324 is the smallest subnormal double.
constexpr const char* kConnection =
    R"({"id":"c1","name":"m","connector":"kafka","type":"source","metrics":{"sources":{"orders":)"
    R"({"records_in_per_second":12345678901234567890.0,"bytes_in_per_second":-0,"records_in_total":-0.0,)"
    R"("bytes_in_total":1e21}},"sinks":{},"additional":{"big":12345678901234567890.0,"int_zero":-0,)"
    R"("float_zero":-0.0,"two53":9007199254740994,"tiny":5e-324,"million":1e6}}})";

TEST(NumbersE2E, FloatsAreWrittenInTheirShortestDigits) {
  Machine m;
  // This is the only route served, and all three runs below reuse this Machine and so this same
  // reply.
  m.platform.Server().Route("GET", "/v1alpha2/connections/c1", Reply{200, "application/json", kConnection, {}});
  // Each case pairs the flags appended to the command with fragments that must all appear in
  // standard output. JSON writes large whole floats as integers and 1e6 as 1000000, while YAML and
  // the plain view switch to exponent form.
  const struct {
    std::vector<std::string> format;
    std::vector<std::string> written;  // parts of the output
  } cases[] = {
      {{"-o", "json"},
       {"            \"orders\": {\n"
        "                \"bytes_in_total\": 1e+21,\n"
        "                \"bytes_in_per_second\": -0,\n"
        "                \"records_in_total\": -0,\n"
        "                \"records_in_per_second\": 12345678901234567000\n",
        "        \"additional\": {\n"
        "            \"big\": 12345678901234567000,\n"
        "            \"float_zero\": -0,\n"
        "            \"int_zero\": -0,\n"
        "            \"million\": 1000000,\n"
        "            \"tiny\": 5e-324,\n"
        "            \"two53\": 9007199254740994\n"
        "        },\n"}},
      {{"-o", "yaml"},
       {"        orders:\n"
        "            bytes_in_total: 1e+21\n"
        "            bytes_in_per_second: -0\n"
        "            records_in_total: -0\n"
        "            records_in_per_second: 1.2345678901234567e+19\n",
        "    additional:\n"
        "        big: 1.2345678901234567e+19\n"
        "        float_zero: -0\n"
        "        int_zero: -0\n"
        "        million: 1e+06\n"
        "        tiny: 5e-324\n"
        "        two53: 9.007199254740994e+15\n"}},
      {{},
       {"  additional metrics\n"
        "    big                    1.2345678901234567e+19\n"
        "    float_zero             -0\n"
        "    int_zero               -0\n"
        "    million                1e+06\n"
        "    tiny                   5e-324\n"
        "    two53                  9.007199254740994e+15\n"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"connection", "get", "c1"};
    args.insert(args.end(), c.format.begin(), c.format.end());
    // Failures are labelled plain when no flags are given, otherwise by the value that follows -o.
    SCOPED_TRACE(c.format.empty() ? "plain" : c.format[1]);
    const Outcome outcome = m.Run(args);
    ASSERT_TRUE(Succeeded(outcome));
    // A substring search, so the lines around each fragment do not matter; the whole output is
    // printed on failure.
    for (const std::string& part : c.written) EXPECT_NE(outcome.out.find(part), std::string::npos) << outcome.out;
  }
}

// Preview records keep every integer as the server wrote it, -0 included;
// other numbers take the shortest digits that read back, as in JSON output.
TEST(NumbersE2E, PreviewRecordsKeepIntegersAndShortenFloats) {
  // wide is 12345678901234567890 with no fraction. It is above the largest signed 64-bit integer
  // but below 2^64, and it is expected back digit for digit, while big, the same digits with .0,
  // is shortened.
  const std::string values =
      R"({"int_zero":-0,"float_zero":-0.0,"big":12345678901234567890.0,"wide":12345678901234567890,"one":1.0})";
  // Keys come out sorted, 1.0 becomes 1, and each record takes one JSON line.
  const std::string written =
      R"({"big":12345678901234567000,"float_zero":-0,"int_zero":-0,"one":1,"wide":12345678901234567890})"
      "\n";
  PlatformOptions seeded;
  seeded.seed = 1;
  Machine m(seeded);
  // One record whose value is the object above; the expected output holds only that object,
  // without _timestamp.
  m.platform.Streams().SetPreviewRecords("stream-0001", R"([{"_timestamp":1,"value":)" + values + "}]");
  const Outcome stream = m.Run({"stream", "preview", "stream-0001"});
  ASSERT_TRUE(Succeeded(stream));
  EXPECT_EQ(stream.out, written);

  // The SQL preview gets one page of the same object with no delay, plus -q, and it must print
  // exactly what the stream preview printed.
  m.platform.Previews().Script("SELECT 1", {.pages = {{"[" + values + "]", std::chrono::milliseconds(0)}}});
  const Outcome sql = m.Run({"pipeline", "preview", "SELECT 1", "-q"});
  ASSERT_TRUE(Succeeded(sql));
  EXPECT_EQ(sql.out, written);
}

}  // namespace
}  // namespace velquarin::e2e
