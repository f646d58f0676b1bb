#include "command/pages.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velquarin::command {
namespace {

struct Page {
  std::vector<std::string> Items;
  std::string NextPageToken;
};

// A server of fixed pages by the token asked for; records the tokens asked.
struct Pages {
  std::map<std::string, Page> byToken;
  std::vector<std::string> asked;

  core::Result<Page> operator()(const std::string& token) {
    asked.push_back(token);
    auto page = byToken.find(token);
    if (page == byToken.end()) return core::Fail("no page " + token);
    return page->second;
  }
};

// Walks the pages, collecting every item handed over.
core::Status Walk(Pages& pages, std::vector<std::string>& seen) {
  return ForEachPage(pages, [&seen](const Page& page) -> core::Status {
    seen.insert(seen.end(), page.Items.begin(), page.Items.end());
    return core::Ok();
  });
}

TEST(ForEachPageTest, FollowsTokensUntilAnEmptyOne) {
  Pages pages{.byToken = {{"", {{"a", "b"}, "t1"}}, {"t1", {{}, "t2"}}, {"t2", {{"c"}, ""}}}, .asked = {}};
  std::vector<std::string> seen;
  ASSERT_TRUE(Walk(pages, seen));
  EXPECT_EQ(pages.asked, (std::vector<std::string>{"", "t1", "t2"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ForEachPageTest, ARepeatedTokenEndsTheWalkAfterItsPage) {
  struct Case {
    std::string name;
    std::map<std::string, Page> byToken;
    std::vector<std::string> asked;
    std::vector<std::string> seen;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"SameTokenAsItsRequest",
       {{"", {{"a"}, "t"}}, {"t", {{"b"}, "t"}}},
       {"", "t"},
       {"a", "b"},
       R"(the server sent the page token "t" again)"},
      {"TokenOfAnEarlierRequest",
       {{"", {{"a"}, "t1"}}, {"t1", {{"b"}, "t2"}}, {"t2", {{"c"}, "t1"}}},
       {"", "t1", "t2"},
       {"a", "b", "c"},
       R"(the server sent the page token "t1" again)"},
      {"TokenIsQuotedWithItsControls",
       {{"", {{}, "\x1b[2J"}}, {"\x1b[2J", {{}, "\x1b[2J"}}},
       {"", "\x1b[2J"},
       {},
       R"(the server sent the page token "\x1b[2J" again)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pages pages{.byToken = c.byToken, .asked = {}};
    std::vector<std::string> seen;
    const core::Status walked = Walk(pages, seen);
    ASSERT_FALSE(walked.has_value());
    EXPECT_EQ(walked.error().message(), c.error);
    EXPECT_EQ(pages.asked, c.asked);
    EXPECT_EQ(seen, c.seen);
  }
}

TEST(ForEachPageTest, TheFirstFailureEndsTheWalk) {
  Pages pages{.byToken = {{"", {{"a"}, "t1"}}}, .asked = {}};
  std::vector<std::string> seen;
  const core::Status fetchFailed = Walk(pages, seen);
  ASSERT_FALSE(fetchFailed.has_value());
  EXPECT_EQ(fetchFailed.error().message(), "no page t1");
  EXPECT_EQ(seen, std::vector<std::string>{"a"});

  Pages more{.byToken = {{"", {{"a"}, "t1"}}, {"t1", {{"b"}, ""}}}, .asked = {}};
  const core::Status handlerFailed = ForEachPage(more, [](const Page&) { return core::Status(core::Fail("full")); });
  ASSERT_FALSE(handlerFailed.has_value());
  EXPECT_EQ(handlerFailed.error().message(), "full");
  EXPECT_EQ(more.asked, std::vector<std::string>{""});
}

}  // namespace
}  // namespace velquarin::command
