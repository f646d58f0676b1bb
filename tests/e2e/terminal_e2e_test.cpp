// Text from the platform on its way to the terminal through JSON output,
// preview records and list tables: the controls a terminal acts on arrive as
// escapes that read back as the same text, and a name stays in its table cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "legacy_machine.hpp"
#include "machine.hpp"
#include "support/platform/wire.hpp"

namespace velquarin::e2e {
namespace {

using namespace std::chrono_literals;
using velquarin::testing::LegacyService;

const std::string kDel = "\x7f";
const std::string kCsi = "\xc2\x9b";  // U+009B, which a terminal takes for ESC [

// Whether text holds DEL or a C1 control (U+0080 to U+009F) as it is.
bool HoldsRawControls(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0x7f) return true;
    if (byte == 0xc2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80) return true;
  }
  return false;
}

std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(TerminalE2E, JsonOutputWritesDeleteAndC1AsEscapesThatReadBack) {
  Machine m;
  const std::string name = "x" + kCsi + "2J" + kDel;
  ASSERT_TRUE(Succeeded(m.Run({"secret", "create", "--name", name})));
  // What goes to the platform is not output: the name goes as it is.
  EXPECT_EQ(m.Requests().at(0).body, R"({"name":")" + name + R"(","description":""})");

  for (const std::vector<std::string>& args : {std::vector<std::string>{"secret", "list", "-o", "json"},
                                               std::vector<std::string>{"secret", "get", "sec-0001", "-o", "json"}}) {
    SCOPED_TRACE(args[1]);
    const Outcome json = m.Run(args);
    ASSERT_TRUE(Succeeded(json));
    EXPECT_FALSE(HoldsRawControls(json.out)) << json.out;
    EXPECT_NE(json.out.find(R"("name": "x\u009b2J\u007f",)"), std::string::npos) << json.out;
    EXPECT_EQ(JsonDocuments(json.out).at(0)["name"], name);
  }

  const Outcome yaml = m.Run({"secret", "list", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(yaml));
  EXPECT_FALSE(HoldsRawControls(yaml.out)) << yaml.out;
  EXPECT_NE(yaml.out.find("name: \"x\\u009B2J\\u007F\"\n"), std::string::npos) << yaml.out;
}

TEST(TerminalE2E, PreviewRecordsWriteDeleteAndC1AsEscapes) {
  PlatformOptions options;
  options.seed = 1;
  Machine m(options);
  // Escaped in the answer or sent as they are, the controls print as escapes.
  m.platform.Streams().SetPreviewRecords("stream-0001", R"([{"_timestamp":1,"key":"k)" + kDel +
                                                            R"(","value":{"v\u009b":"a\u007f",")" + kCsi + R"(":[")" +
                                                            kCsi + R"("]}}])");
  const Outcome stream = m.Run({"stream", "preview", "stream-0001"});
  ASSERT_TRUE(Succeeded(stream));
  EXPECT_EQ(stream.out, R"({"v\u009b":"a\u007f","\u009b":["\u009b"]})"
                        "\n");
  const Outcome verbose = m.Run({"stream", "preview", "stream-0001", "-v"});
  ASSERT_TRUE(Succeeded(verbose));
  EXPECT_EQ(verbose.out, R"({"_timestamp":1,"key":"k\u007f","value":{"v\u009b":"a\u007f","\u009b":["\u009b"]}})"
                         "\n");

  m.platform.Previews().Script(
      "SELECT 1", {.pages = {{R"([{"a\u007f":"\u0085","b":[")" + kCsi + "x" + kDel + R"("],"c":1}])", 0ms}}});
  const Outcome sql = m.Run({"pipeline", "preview", "SELECT 1", "-q"});
  ASSERT_TRUE(Succeeded(sql));
  EXPECT_EQ(sql.out, R"({"a\u007f":"\u0085","b":["\u009bx\u007f"],"c":1})"
                     "\n");
}

// A name that holds line breaks would start a row of its own: it stays in
// its cell, so each table has its header and one row per resource.
TEST(TerminalE2E, ANameCannotForgeARowOfAListTable) {
  const std::string forged = "x\nsec-9999   admin-password\r";
  const std::string cell = " x\\nsec-9999   admin-password\\r ";
  const std::string time = "2024-03-01T09:00:00Z";

  Machine m;
  ASSERT_TRUE(Succeeded(m.Run({"secret", "create", "--name", forged})));
  m.platform.Connections().Insert({{"id", "c1"},
                                   {"name", forged},
                                   {"connector", "kafka"},
                                   {"type", "source"},
                                   {"create_time", time},
                                   {"update_time", time}});
  m.platform.Streams().Insert({{"id", "s1"}, {"name", forged}, {"type", "append"}, {"create_time", time}});
  m.platform.Pipelines().Insert({{"id", "p1"}, {"name", forged}, {"type", "SQL"}, {"sql", "SELECT 1"}});
  for (const char* group : {"secret", "connection", "stream", "pipeline"}) {
    SCOPED_TRACE(group);
    const Outcome list = m.Run({group, "list"});
    ASSERT_TRUE(Succeeded(list));
    EXPECT_EQ(LineCount(list.out), 2u) << list.out;
    EXPECT_NE(list.out.find(cell), std::string::npos) << list.out;
  }

  LegacyMachine legacy;
  const struct {
    LegacyService::Kind kind;
    const char* group;
    std::size_t lines;  // the tables of connections and streams start with an empty line
  } legacyTables[] = {{LegacyService::Kind::kConnection, "connection", 3},
                      {LegacyService::Kind::kStream, "stream", 3},
                      {LegacyService::Kind::kPipeline, "pipeline", 2}};
  for (const auto& table : legacyTables) {
    SCOPED_TRACE(std::string("legacy ") + table.group);
    legacy.Insert(table.kind, {{"name", forged}, {"type", "kafka"}, {"create_time", time}});
    const Outcome list = legacy.Run({table.group, "list"});
    ASSERT_TRUE(Succeeded(list));
    EXPECT_EQ(LineCount(list.out), table.lines) << list.out;
    EXPECT_NE(list.out.find(cell), std::string::npos) << list.out;
  }
}

// The one-row tables of activate and deactivate, in both trees, keep an id
// from the server in its cell; config profile list keeps the names and
// accounts of the configuration file in theirs.
TEST(TerminalE2E, AnIdCannotForgeARowOfTheActivateTable) {
  const std::string forged = "p1\nforged-row  99  RUNNING\r";
  const std::string table =
      "id         version    target state\n"
      "p1\\nforged-row  99  RUNNING\\r 1          RUNNING   \n";
  for (const std::optional<std::string>& apiVersion :
       {std::optional<std::string>(), std::optional<std::string>("v1alpha1")}) {
    const std::string tree = apiVersion.value_or("v1alpha2");
    for (const char* verb : {"activate", "deactivate"}) {
      SCOPED_TRACE(tree + " " + verb);
      Machine m({}, apiVersion);
      m.platform.Server().Route(
          "POST", "/" + tree + "/pipelines/p1/" + verb,
          testing::JsonReply(200, Json{{"id", forged}, {"version", 1}, {"target_state", "RUNNING"}}));
      const Outcome outcome = m.Run({"pipeline", verb, "p1"});
      ASSERT_TRUE(Succeeded(outcome));
      EXPECT_EQ(outcome.out, table);
    }
  }

  Machine m;
  testing::ScratchDir::Write(m.scratch.home + "/.velquarin/config",
                             "version: 1.0.0\nactive-profile: e2e\nprofiles:\n"
                             "    \"e2e\\nprod                 acme\":\n"
                             "        account: \"acme\\r\\nforged    true\"\n",
                             0600);
  const Outcome profiles = m.Run({"config", "profile", "list"});
  ASSERT_TRUE(Succeeded(profiles));
  EXPECT_EQ(profiles.out,
            "profile name         account              active\n"
            "e2e\\nprod                 acme acme\\r\\nforged    true false\n");
}

}  // namespace
}  // namespace velquarin::e2e
