// The older API's stream commands of the built program against the stateful
// fake platform.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "legacy_machine.hpp"

namespace velquarin::e2e {
namespace {

using testing::LegacyService;

// Kind under which the fake stores the older API's streams.
constexpr LegacyService::Kind kStream = LegacyService::Kind::kStream;

// The parser reports all its required flags together before any other check. After that come
// --type, then an empty --name before an empty --connection-id, then each field specification.
TEST(LegacyStreamE2E, CreateChecksItsFlagsAndFieldSpecifications) {
  LegacyMachine m;
  // These are the three flags the parser itself requires. Given alone, they pass the parser and
  // stop at the --type check.
  const std::vector<std::string> required = {"--name", "s", "--connection-id", "c1", "--field", "id=bigint"};
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string out;
    std::string body;  // "" when nothing may be sent
  };
  // A field must split on = into exactly two parts, so x=y=z fails even after a valid a=b, and
  // nothing is sent. The parts are kept unchanged: " name =" gives a name with its spaces and an
  // empty type, and a comma stays in a name. A --prop value may hold several comma-separated
  // pairs, and a later key replaces an earlier one (a=1 then a=4 gives 4). The extra positional
  // arguments are accepted but never reach the body.
  const Case cases[] = {
      {"no flags", {}, "Error: required flag(s) \"connection-id\", \"field\", \"name\" not set\n", ""},
      {"no type", required, "Error: --type is required\n", ""},
      {"an empty name wins over an empty connection id",
       {"--name", "", "--connection-id", "", "--field", "a=b", "--type", "t"},
       "Error: --name is required\n",
       ""},
      {"an empty connection id",
       {"--name", "s", "--connection-id", "", "--field", "a=b", "--type", "t"},
       "Error: --connection-id is required\n",
       ""},
      {"two equals signs",
       {"--name", "s", "--connection-id", "c", "--type", "t", "--field", "a=b", "--field", "x=y=z"},
       "Error: invalid field specification `x=y=z` - should be name=type\n",
       ""},
      {"fields in order, unchanged, and properties merged",
       {"--name",    "s",       "--connection-id", "c1",      "--type", "internal", "--field",
        "id=bigint", "--field", " name =",         "--field", "a,b=c",  "--prop",   "a=1",
        "--prop",    "b=2,c=3", "--prop",          "a=4",     "extra",  "args"},
       "Created stream s (lstream-0001)\n",
       R"({"name":"s","connection_id":"c1","type":"internal","schema":[{"name":"id","type":"bigint"},)"
       R"({"name":" name ","type":""},{"name":"a,b","type":"c"}],"properties":{"a":"4","b":"2","c":"3"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so Bodies returns only this run's POST.
    m.platform.Server().ClearRequests();
    std::vector<std::string> args = {"stream", "create"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = m.Run(args);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.status, c.body.empty() ? 1 : 0) << outcome.err;
    EXPECT_EQ(m.Bodies("POST"), c.body.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.body});
  }
}

// Eleven schema fields make the position two digits wide at 10, which the expected rows have to
// absorb.
TEST(LegacyStreamE2E, GetShowsPositionsPropertiesAndTimes) {
  LegacyMachine m;
  Json schema = Json::array();
  for (int i = 0; i < 11; ++i) schema.push_back({{"name", "f" + std::to_string(i)}, {"type", "int"}});
  m.Insert(kStream, {{"id", "s-1"},
                     {"name", "orders"},
                     {"connection_id", "c1"},
                     {"type", "external"},
                     {"schema", schema},
                     {"properties", {{"z", "last"}, {"a", "first"}}},
                     {"create_time", "2024-03-01T09:00:00-05:00"}});
  const Outcome outcome = m.Run({"stream", "get", "s-1"});
  ASSERT_TRUE(Succeeded(outcome));
  std::string fields;
  // Each schema row is the position, then the name padded so the types line up. Position 3 gives "
  // 3  f3" plus 19 spaces and " int"; position 10 gives "    10 f10" plus 18. Both leave 21
  // characters from the name to the type.
  for (int i = 0; i < 11; ++i) {
    fields += "    " + std::to_string(i) + (i < 10 ? "  " : " ") + "f" + std::to_string(i) +
              std::string(i < 10 ? 19 : 18, ' ') + " int\n";
  }
  // Properties come out as a before z. The create time keeps its -05:00 offset, and the absent
  // update time prints as the zero time 0001-01-01T00:00:00Z.
  EXPECT_EQ(outcome.out,
            "orders\n"
            "  id                       s-1\n"
            "  description              \n"
            "  type                     external\n"
            "  connection id            c1\n"
            "  schema\n" +
                fields +
                "  properties\n"
                "    a                        first\n"
                "    z                        last\n"
                "  create time              2024-03-01T09:00:00-05:00\n"
                "  update time              0001-01-01T00:00:00Z\n");
}

// A null schema field passes through: JSON keeps it, the plain view shows no
// line for it but counts its position.
TEST(LegacyStreamE2E, ANullSchemaFieldKeepsItsPlace) {
  LegacyMachine m;
  m.Insert(kStream,
           {{"id", "s-1"},
            {"name", "orders"},
            {"connection_id", "c1"},
            {"type", "external"},
            {"schema", Json::parse(R"([{"name": "id", "type": "int"}, null, {"name": "ts", "type": "time"}])")},
            {"create_time", "2024-03-01T09:00:00Z"}});
  const Outcome plain = m.Run({"stream", "get", "s-1"});
  ASSERT_TRUE(Succeeded(plain));
  EXPECT_NE(plain.out.find("  schema\n"
                           "    0  id                    int\n"
                           "    2  ts                    time\n"
                           "  properties\n"),
            std::string::npos)
      << plain.out;

  const Outcome json = m.Run({"stream", "get", "s-1", "-o", "json"});
  ASSERT_TRUE(Succeeded(json));
  // The JSON output is parsed and compared as a value, so spacing does not matter, and the null
  // stays at index 1.
  EXPECT_EQ(JsonDocuments(json.out).at(0)["schema"],
            Json::parse(R"([{"name": "id", "type": "int"}, null, {"name": "ts", "type": "time"}])"));
}

// The PATCH body holds the id plus only the parts given on the command line.
TEST(LegacyStreamE2E, UpdateSendsOnlyWhatChanges) {
  LegacyMachine m;
  m.Insert(kStream,
           {{"id", "s-1"}, {"name", "s"}, {"connection_id", "c1"}, {"type", "internal"}, {"properties", {{"x", "0"}}}});
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string out;
    std::string body;
  };
  // An output flag alone counts as a change: a PATCH of just the id is sent and the reply is
  // printed as JSON. --delete-prop sends the key as null, but a --prop for the same key replaces
  // that null with its value. A field without = fails before any request is sent.
  const Case cases[] = {
      {"no flag", {"s-1"}, "Error: nothing to update\n", ""},
      {"no id", {"--name", "n"}, "Error: wrong number of args\n", ""},
      {"only the output flag", {"s-1", "-o", "json"}, "{\n    \"id\": \"s-1\",\n", R"({"id":"s-1"})"},
      {"deleting a property sends null",
       {"s-1", "--delete-prop", "x"},
       "Updated stream \"s-1\"\n",
       R"({"id":"s-1","properties":{"x":null}})"},
      {"deleting and setting a property sets it",
       {"s-1", "--delete-prop", "x", "--prop", "x=1", "--field", "a=b", "--type", "external"},
       "Updated stream \"s-1\"\n",
       R"({"id":"s-1","type":"external","schema":[{"name":"a","type":"b"}],"properties":{"x":"1"}})"},
      {"an invalid field",
       {"s-1", "--field", "a"},
       "Error: invalid field specification `a` - should be name=type\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.platform.Server().ClearRequests();
    std::vector<std::string> args = {"stream", "update"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = m.Run(args);
    // Only a prefix of standard output is compared, because the JSON case prints the whole
    // returned record after its first lines.
    EXPECT_EQ(outcome.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(outcome.status, c.body.empty() ? 1 : 0) << outcome.err;
    EXPECT_EQ(m.Bodies("PATCH"), c.body.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.body});
  }
}

TEST(LegacyStreamE2E, DeleteConfirmsAndListFollowsEveryPageUntilAWriteFails) {
  LegacyMachine m;
  // An empty listing prints nothing, not even the header.
  EXPECT_EQ(m.Run({"stream", "list"}).out, "");
  // Sixty records go in; deleting s-0060 below leaves 59 to list.
  for (int i = 1; i <= 60; ++i) {
    m.Insert(kStream, {{"id", testing::Numbered("s-", static_cast<std::uint64_t>(i))},
                       {"name", "n"},
                       {"type", "internal"},
                       {"create_time", "2024-03-01T09:00:00Z"}});
  }
  // With no id, rm fails the argument count, and the usage on standard error names delete.
  const Outcome noId = m.Run({"stream", "rm"});
  EXPECT_EQ(noId.out, "Error: wrong number of args\n");
  EXPECT_TRUE(noId.err.starts_with("Usage:\n  velquarin stream delete <id> [flags]\n")) << noId.err;
  EXPECT_EQ(m.Run({"stream", "delete", "s-0060"}).out, "Deleted stream s-0060\n");

  m.platform.Server().ClearRequests();
  // Without --size a page holds 50. The first request carries an empty page token and the second
  // carries after-50, and the 59 records need exactly these two.
  const Outcome list = m.Run({"stream", "ls"});
  ASSERT_TRUE(Succeeded(list));
  EXPECT_EQ(Lines(m.Requests()), (std::vector<std::string>{
                                     "GET /v1alpha1/streams?page_size=50&page_token=",
                                     "GET /v1alpha1/streams?page_size=50&page_token=after-50",
                                 }));
  EXPECT_TRUE(list.out.starts_with(
      "\nid         name                     type         create time                   update time\n"
      "s-0001     n                        internal     2024-03-01T09:00:00Z          0001-01-01T00:00:00Z\n"))
      << list.out.substr(0, 300);
  // One blank line and one header, plus a line for each of the 59 remaining records.
  EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2 + 59);

  m.platform.Server().ClearRequests();
  // With pages of 5 and a full standard output, the first write fails. The listing stops after one
  // request instead of fetching the remaining pages.
  const Outcome full = m.RunTo({"stream", "list", "-o", "yaml", "--size", "5"}, Devices().full);
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(full.err.starts_with("Error: write /dev/stdout: no space left on device\n")) << full.err;
  EXPECT_EQ(m.Requests().size(), 1u);
}

}  // namespace
}  // namespace velquarin::e2e
