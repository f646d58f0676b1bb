// The built program against a platform whose answers would cost it more than
// they are worth: pages of empty items, values nested past the reader's
// depth, error texts of megabytes. Each ends the run with an error line,
// never an abort or gigabytes of memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine.hpp"
#include "support/platform/wire.hpp"

namespace velquarin::e2e {
namespace {

using velquarin::testing::ErrorReply;
using velquarin::testing::Reply;

std::string Nested(std::size_t depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// {"items":[{},{},...]}: three bytes an item, each a whole record once decoded.
std::string EmptyItems(std::size_t count) {
  std::string body = R"({"items":[)";
  for (std::size_t i = 0; i < count; ++i) body += i == 0 ? "{}" : ",{}";
  return body + "]}";
}

TEST(BoundsE2E, APageOfMoreItemsThanAnAnswerMayHoldEndsWithAnError) {
  Machine m;
  m.platform.Server().Route("GET", "/v1alpha2/connections", Reply{200, "application/json", EmptyItems(100'001), {}});
  const Outcome listed = m.Run({"connection", "list"});
  EXPECT_TRUE(
      RefusedWith(listed, "response from server holds more than 100000 list items (GET /v1alpha2/connections)"));
}

// The stream preview decodes a record's time, apply the connections it looks
// through; a value nested 5,000 levels deep in either is refused, not copied
// level by level until the stack runs out.
TEST(BoundsE2E, ValuesNestedPastTheReadersDepthEndWithAnError) {
  PlatformOptions seeded;
  seeded.seed = 1;
  Machine m(seeded);
  m.platform.Streams().SetPreviewRecords("stream-0001", R"([{"_timestamp":)" + Nested(5000, "1") + R"(,"value":1}])");
  const Outcome preview = m.Run({"stream", "preview", "stream-0001"});
  EXPECT_TRUE(RefusedWith(preview, "exceeded max depth"));

  const std::string specifier = R"({"table":)" + Nested(5000, "\"t\"") + "}";
  m.platform.Server().Route("GET", "/v1alpha2/connections", [&](const RecordedRequest&) {
    return Reply{200,
                 "application/json",
                 R"({"items":[{"id":"c1","name":"cdc","stream_mappings":[{"stream_id":"s1",)"
                 R"("external_resource_specifier":)" +
                     specifier + "}]}]}",
                 {}};
  });
  testing::ScratchDir::Write(m.scratch.work + "/connection.yaml",
                             "version: 1\nresource: connection\nspec:\n    name: cdc\n    connector: mysql-cdc\n"
                             "    type: source\n    stream_mappings: []\n");
  const Outcome apply = m.Run({"connection", "apply", "connection.yaml"});
  EXPECT_TRUE(RefusedWith(apply, "exceeded max depth"));
}

// A value under a key the record lacks is passed over, not read; the bounds
// still count what it holds.
TEST(BoundsE2E, ValuesNoFieldReadsStillCountTowardsTheBounds) {
  std::string items = "1e400";
  for (std::size_t i = 1; i <= 100'000; ++i) items += ",1e400";
  const struct {
    std::string name, future, error;
  } cases[] = {
      {"Items", "[" + items + "]",
       "response from server holds more than 100000 list items (GET /v1alpha2/connections/{id})"},
      {"Nesting", Nested(1000, "1e400"), "exceeded max depth"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.platform.Server().Route(
        "GET", "/v1alpha2/connections/c1",
        Reply{200, "application/json", R"({"id":"c1","name":"n","future_field":)" + c.future + "}", {}});
    EXPECT_TRUE(RefusedWith(m.Run({"connection", "get", "c1"}), c.error));
  }
}

TEST(BoundsE2E, AServerErrorOfMegabytesIsShownShortened) {
  Machine m;
  m.platform.Faults().FailNext("GET", "/v1alpha2/connections/{id}",
                               ErrorReply(500, std::string(2 << 20, 'x'), core::Time::FromUnix(0)));
  const Outcome failed = m.Run({"connection", "get", "c1"});
  const std::string error = "500: " + std::string(64 << 10, 'x') + "\u2026 (2097152 bytes, 1984 KiB left out)";
  EXPECT_TRUE(RefusedWith(failed, error));
  const std::string line = "Error: " + error + "\n";
  EXPECT_TRUE(failed.err.starts_with(line)) << failed.err.size();
  EXPECT_LT(failed.err.size(), line.size() + 4096);
}

// A number of 200,000 digits that a field cannot hold, in a record and in a
// preview record: the error quotes its first 64 KiB and says how much it left
// out, on standard output and on standard error.
TEST(BoundsE2E, ANumberOfManyDigitsIsShownShortened) {
  const std::string digits = "7" + std::string(199'999, '1');
  const std::string shown = "json: cannot unmarshal number " + digits.substr(0, 64 << 10);
  PlatformOptions seeded;
  seeded.seed = 1;
  Machine m(seeded);
  m.platform.Server().Route("GET", "/v1alpha2/connections/c1",
                            Reply{200, "application/json", R"({"id":"c1","requested_tasks":)" + digits + "}", {}});
  m.platform.Streams().SetPreviewRecords("stream-0001", R"([{"_timestamp":1,"value":[)" + digits + ".5]}]");
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"connection", "get", "c1"},
       shown + "\u2026 (200000 bytes, 132 KiB left out) into Go struct field Connection.requested_tasks of type uint"},
      {{"stream", "preview", "stream-0001"},
       shown + "\u2026 (200002 bytes, 132 KiB left out) into Go value of type float64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome failed = m.Run(c.args);
    EXPECT_TRUE(RefusedWith(failed, c.error)) << failed.out.size();
    EXPECT_TRUE(failed.err.starts_with("Error: " + c.error + "\n")) << failed.err.size();
    EXPECT_LT(failed.out.size(), 70'000u);
    EXPECT_LT(failed.err.size(), 70'000u);
  }
}

}  // namespace
}  // namespace velquarin::e2e
