#include "command/pages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velquarin::command {
namespace {

struct Page {
  std::vector<std::string> Items;
  std::string NextPageToken;
};

// A server of fixed pages by the token asked for; records the tokens asked.
// Later pages are asked for from another thread.
struct Pages {
  explicit Pages(std::map<std::string, Page> pages) : byToken(std::move(pages)) {}

  std::map<std::string, Page> byToken;
  std::vector<std::string> asked;
  std::mutex mutex;
  std::condition_variable changed;

  core::Result<Page> operator()(const std::string& token) {
    std::lock_guard lock(mutex);
    asked.push_back(token);
    changed.notify_all();
    auto page = byToken.find(token);
    if (page == byToken.end()) return core::Fail("no page " + token);
    return page->second;
  }

  std::vector<std::string> Asked() {
    std::lock_guard lock(mutex);
    return asked;
  }

  // Waits up to a few seconds for `count` requests.
  bool AwaitAsked(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return asked.size() >= count; });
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
  Pages pages({{"", {{"a", "b"}, "t1"}}, {"t1", {{}, "t2"}}, {"t2", {{"c"}, ""}}});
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
    Pages pages(c.byToken);
    std::vector<std::string> seen;
    const core::Status walked = Walk(pages, seen);
    ASSERT_FALSE(walked.has_value());
    EXPECT_EQ(walked.error().message(), c.error);
    EXPECT_EQ(pages.asked, c.asked);
    EXPECT_EQ(seen, c.seen);
  }
}

TEST(ForEachPageTest, TheFirstFailureEndsTheWalk) {
  Pages pages({{"", {{"a"}, "t1"}}});
  std::vector<std::string> seen;
  const core::Status fetchFailed = Walk(pages, seen);
  ASSERT_FALSE(fetchFailed.has_value());
  EXPECT_EQ(fetchFailed.error().message(), "no page t1");
  EXPECT_EQ(seen, std::vector<std::string>{"a"});

  Pages more({{"", {{"a"}, "t1"}}, {"t1", {{"b"}, ""}}});
  std::vector<std::string> handed;
  const core::Status handlerFailed = ForEachPage(more, [&handed](const Page& page) {
    handed.insert(handed.end(), page.Items.begin(), page.Items.end());
    return core::Status(core::Fail("full"));
  });
  ASSERT_FALSE(handlerFailed.has_value());
  EXPECT_EQ(handlerFailed.error().message(), "full");
  EXPECT_EQ(handed, std::vector<std::string>{"a"});
  EXPECT_EQ(more.Asked().front(), "");
}

// Pages "", "t1" ... "t<count-1>", one item each, named by its token.
std::map<std::string, Page> Chain(int count) {
  std::map<std::string, Page> pages;
  for (int i = 0; i < count; ++i) {
    const std::string token = i == 0 ? "" : "t" + std::to_string(i);
    pages[token] = {{"item" + token}, i + 1 < count ? "t" + std::to_string(i + 1) : ""};
  }
  return pages;
}

TEST(ForEachPageTest, ReadsAheadAtMostTwoPages) {
  Pages pages(Chain(6));
  std::vector<std::size_t> askedWhenHanded;
  const core::Status walked = ForEachPage(pages, [&](const Page& page) -> core::Status {
    if (page.NextPageToken == "t1") {
      // While the first page is handled, the next two are asked for, and no more.
      EXPECT_TRUE(pages.AwaitAsked(3));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    askedWhenHanded.push_back(pages.Asked().size());
    return core::Ok();
  });
  ASSERT_TRUE(walked);
  EXPECT_EQ(pages.Asked(), (std::vector<std::string>{"", "t1", "t2", "t3", "t4", "t5"}));
  ASSERT_EQ(askedWhenHanded.size(), 6u);
  EXPECT_EQ(askedWhenHanded.front(), 3u);
  for (std::size_t i = 0; i < askedWhenHanded.size(); ++i) EXPECT_LE(askedWhenHanded[i], i + 3) << i;
}

// An answer whose hint of the next token may differ from what decoding it says.
struct Answer {
  Page page;
  std::string hint;

  core::Result<Page> Decode() const { return page; }
  std::string PeekString(std::string_view key) const { return key == "next_page_token" ? hint : "?"; }
};

TEST(ForEachPageTest, FollowsTheDecodedTokenWhateverTheHints) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> hints;  // by the token of the page that gives it
  };
  const std::vector<Case> cases = {
      {"HintsRight", {{"", "t1"}, {"t1", "t2"}, {"t2", "t3"}, {"t3", "t4"}}},
      {"NoHints", {}},
      {"HintOfAPageThatIsNot", {{"", "x"}, {"t1", "t2"}, {"t2", "y"}}},
      {"HintOfAnEarlierPage", {{"", "t1"}, {"t1", ""}, {"t2", "t1"}}},
      {"HintOfItself", {{"", "t1"}, {"t1", "t1"}, {"t2", "t2"}}},
      {"HintThatSkipsAPage", {{"", "t2"}, {"t2", "t3"}, {"t3", "t4"}}},
      {"HintAfterTheLastPage", {{"t3", "t4"}, {"t4", "t5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, Page> byToken = Chain(5);
    Pages pages(byToken);
    const auto fetch = [&](const std::string& token) -> core::Result<Answer> {
      auto page = pages(token);
      if (!page) return core::Fail(page.error());
      const auto hint = c.hints.find(token);
      return Answer{.page = *page, .hint = hint == c.hints.end() ? "" : hint->second};
    };
    std::vector<std::string> seen;
    ASSERT_TRUE(ForEachPage(fetch, [&seen](const Page& page) -> core::Status {
      seen.insert(seen.end(), page.Items.begin(), page.Items.end());
      return core::Ok();
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"item", "itemt1", "itemt2", "itemt3", "itemt4"}));
    const std::vector<std::string> asked = pages.Asked();
    for (const auto& [token, page] : byToken) EXPECT_GE(std::count(asked.begin(), asked.end(), token), 1) << token;
    if (c.name == "HintsRight") {
      EXPECT_EQ(asked, (std::vector<std::string>{"", "t1", "t2", "t3", "t4"}));
    }
  }
}

TEST(ForEachPageTest, WhatARequestAheadThrowsReachesTheCaller) {
  Pages pages(Chain(4));
  const auto fetch = [&](const std::string& token) -> core::Result<Page> {
    if (token == "t2") throw std::runtime_error("out of memory");
    return pages(token);
  };
  std::vector<std::string> seen;
  EXPECT_THROW((void)ForEachPage(fetch,
                                 [&seen](const Page& page) -> core::Status {
                                   seen.insert(seen.end(), page.Items.begin(), page.Items.end());
                                   return core::Ok();
                                 }),
               std::runtime_error);
  EXPECT_EQ(seen, (std::vector<std::string>{"item", "itemt1"}));
}

}  // namespace
}  // namespace velquarin::command
