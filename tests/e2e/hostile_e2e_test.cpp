// The built program against files and servers that try to break it: resource
// files that would exhaust memory, a server whose listing never ends, and
// names that carry terminal escape sequences.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine.hpp"

namespace velquarin::e2e {
namespace {

using velquarin::testing::ErrorReply;
using velquarin::testing::JsonReply;
using velquarin::testing::Reply;

// Aliases nested nine levels deep, ten to a level, under a record's schema.
std::string AliasBombFile() {
  std::string text = "id: conn-0001\nschema_v2:\n  fields: &f0 [{kind: physical, name: a, type: INT}]\n";
  for (int level = 1; level < 9; ++level) {
    text += "  l" + std::to_string(level) + ": &f" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) text += (i > 0 ? ", *f" : "*f") + std::to_string(level - 1);
    text += "]\n";
  }
  return text;
}

TEST(HostileE2E, ResourceFilesThatWouldExhaustMemoryEndWithAnError) {
  Machine m;
  struct Case {
    std::string name;
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"comma", ",", "yaml: line 1: did not find expected node content"},
      {"comma-after-comment", "# id: conn-0001\n,\n", "yaml: line 2: did not find expected node content"},
      {"aliases", AliasBombFile(), "yaml: line 8: document contains excessive aliasing"},
  };
  for (const Case& c : cases) {
    testing::ScratchDir::Write(m.scratch.work + "/" + c.name + ".yaml", c.text);
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = m.Run({"connection", "get", "-f", c.name + ".yaml"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    EXPECT_TRUE(RefusedWith(outcome, "invalid argument \"" + c.name + ".yaml\" for \"-f, --file\" flag: " + c.error))
        << c.name;
  }
  EXPECT_TRUE(m.Requests().empty());
}

TEST(HostileE2E, TheProgramReadsItsOwnYamlBack) {
  Machine m;
  const std::string longKey(1500, 'k');
  m.platform.Connections().Insert({{"id", "c1"},
                                   {"name", "long"},
                                   {"connector", "kafka"},
                                   {"type", "source"},
                                   {"properties", {{longKey, "v"}, {"short", "w"}}},
                                   {"create_time", "2024-03-01T09:00:00Z"},
                                   {"update_time", "2024-03-01T09:00:00Z"}});
  const Outcome yaml = m.Run({"connection", "get", "c1", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(yaml));
  testing::ScratchDir::Write(m.scratch.work + "/c1.yaml", yaml.out);
  const Outcome again = m.Run({"connection", "get", "-f", "c1.yaml", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(again));
  EXPECT_EQ(again.out, yaml.out);
}

Json Item(const std::string& id, const std::string& name) {
  return Json{{"id", id},
              {"name", name},
              {"connector", "kafka"},
              {"type", "source"},
              {"create_time", "2024-03-01T09:00:00Z"},
              {"update_time", "2024-03-01T09:00:00Z"}};
}

TEST(HostileE2E, RepeatedPageTokenEndsTheListingKeepingWhatWasPrinted) {
  Machine m;
  m.platform.Server().Route("GET", "/v1alpha2/connections", [](const RecordedRequest& request) {
    const bool first = request.query.find("page_token=again") == std::string::npos;
    return JsonReply(200, Json{{"next_page_token", "again"}, {"items", {Item(first ? "c1" : "c2", "n")}}});
  });
  const Outcome plain = m.Run({"connection", "list"});
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.out,
            "id         name                     connector    type         create time                   update time\n"
            "c1         n                        kafka        source       2024-03-01T09:00:00Z          "
            "2024-03-01T09:00:00Z\n"
            "c2         n                        kafka        source       2024-03-01T09:00:00Z          "
            "2024-03-01T09:00:00Z\n"
            "Error: the server sent the page token \"again\" again\n");
  EXPECT_EQ(m.Requests().size(), 2u);

  const Outcome json = m.Run({"connection", "list", "-o", "json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(JsonDocuments(json.out.substr(0, json.out.rfind("Error: "))).size(), 2u) << json.out;
}

// A server that answers every page empty, naming a new token each time.
TEST(HostileE2E, EmptyPagesWithEverNewTokensEndTheListing) {
  const std::string kStopped = "listing stopped: 1000 pages in a row held no items";
  struct Case {
    std::string name;
    std::optional<std::string> apiVersion;
    std::string path, itemsKey;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"List", std::nullopt, "/v1alpha2/connections", "items", {"connection", "list", "-o", "json"}},
      {"ApplyLookup", std::nullopt, "/v1alpha2/connections", "items", {"connection", "apply", "doc.yaml"}},
      {"LegacyList", "v1alpha1", "/v1alpha1/connections", "connections", {"connection", "list"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m({}, c.apiVersion);
    testing::ScratchDir::Write(m.scratch.work + "/doc.yaml",
                               "version: 1\nresource: connection\nspec:\n    name: n\n    connector: kafka\n"
                               "    type: sink\n    stream_mappings: []\n");
    auto served = std::make_shared<std::atomic<int>>(0);
    m.platform.Server().Route("GET", c.path, [served, key = c.itemsKey](const RecordedRequest&) {
      return JsonReply(200, Json{{"next_page_token", "t" + std::to_string(++*served)}, {key, Json::array()}});
    });
    const Outcome outcome = m.Run(c.args);
    EXPECT_TRUE(RefusedWith(outcome, kStopped));
    EXPECT_EQ(m.Requests().size(), 1000u);
  }
}

constexpr const char* kTitle = "\x1b]0;owned\x07";  // retitles the terminal window
constexpr const char* kClear = "\x1b[2J\x1b[H";     // clears the screen
constexpr const char* kCsi =
    "\xc2\x9b"
    "31m";  // a C1 control introducing a colour

TEST(HostileE2E, EscapeSequencesFromTheServerAreShownNotObeyed) {
  Machine m;
  m.platform.Connections().Insert({{"id", "c1"},
                                   {"name", std::string("evil") + kTitle},
                                   {"description", kClear},
                                   {"connector", "kafka"},
                                   {"type", "source"},
                                   {"properties", {{std::string("key") + kCsi, "value\r"}}},
                                   {"create_time", "2024-03-01T09:00:00Z"},
                                   {"update_time", "2024-03-01T09:00:00Z"}});

  const Outcome get = m.Run({"connection", "get", "c1"});
  ASSERT_TRUE(Succeeded(get));
  EXPECT_TRUE(
      get.out.starts_with("evil\\x1b]0;owned\\x07\n"
                          "  id                       c1\n"
                          "  description              \\x1b[2J\\x1b[H\n"))
      << get.out;
  EXPECT_NE(get.out.find("\n    key\\u009b31m           value\\x0d\n"), std::string::npos) << get.out;
  EXPECT_EQ(get.out.find('\x1b'), std::string::npos);

  const Outcome list = m.Run({"connection", "list"});
  ASSERT_TRUE(Succeeded(list));
  EXPECT_NE(list.out.find("\nc1         evil\\x1b]0;owned\\x07     kafka"), std::string::npos) << list.out;

  // JSON and YAML carry the text as it is, in their own escapes.
  const Outcome json = m.Run({"connection", "get", "c1", "-o", "json"});
  ASSERT_TRUE(Succeeded(json));
  EXPECT_EQ(JsonDocuments(json.out).at(0)["name"], std::string("evil") + kTitle);

  m.platform.Faults().FailNext("GET", "/v1alpha2/connections/{id}",
                               ErrorReply(404, std::string("gone") + kClear, core::Time::FromUnix(0)));
  const Outcome failed = m.Run({"connection", "get", "c1"});
  EXPECT_TRUE(RefusedWith(failed, "404: gone\\x1b[2J\\x1b[H"));
  EXPECT_TRUE(failed.err.starts_with("Error: 404: gone\\x1b[2J\\x1b[H\nUsage:")) << failed.err;
}

}  // namespace
}  // namespace velquarin::e2e
