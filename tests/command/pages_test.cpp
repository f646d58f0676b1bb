/*
 * Tests ForEachPage and FormatEachPage against Pages, a fake server that hands out fixed pages by
 * token and records every token asked for. ForEachPage is expected to start with the empty token
 * and follow each NextPageToken until an empty one. It must stop on the first fetch or handler
 * failure, on a token it has already requested, or after 1000 pages in a row without items.
 * FormatEachPage is checked through WriteLog, a stream buffer that logs each write, so a test can
 * see that a page goes out in one write before the next page is fetched.
 */
#include "command/pages.hpp"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "formats/output_format.hpp"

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

  // The token is recorded before the lookup, so a failed request still shows up in asked; a token
  // the map lacks fails with "no page <token>".
  core::Result<Page> operator()(const std::string& token) {
    asked.push_back(token);
    auto page = byToken.find(token);
    if (page == byToken.end()) return core::Fail("no page " + token);
    return page->second;
  }
};

// Walks the pages, collecting every item handed over.
core::Status Walk(Pages& pages, std::vector<std::string>& seen) {
  // Never fails itself, so any error the walk returns comes from the fetch or from ForEachPage's
  // own checks.
  return ForEachPage(pages, [&seen](const Page& page) -> core::Status {
    seen.insert(seen.end(), page.Items.begin(), page.Items.end());
    return core::Ok();
  });
}

TEST(ForEachPageTest, FollowsTokensUntilAnEmptyOne) {
  // Page t1 is empty but still names t2, so an empty page must not end the walk.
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
  // In each case the page that carries the repeated token is still handed over before the walk
  // fails, so its items appear in seen. A token counts as repeated against every token requested
  // so far, not only the last one. The third case expects the control byte quoted as \x1b in the
  // error text.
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
  // Page "" names t1, which the map lacks, so the second fetch fails after item a was already
  // handed over.
  Pages pages{.byToken = {{"", {{"a"}, "t1"}}}, .asked = {}};
  std::vector<std::string> seen;
  const core::Status fetchFailed = Walk(pages, seen);
  ASSERT_FALSE(fetchFailed.has_value());
  EXPECT_EQ(fetchFailed.error().message(), "no page t1");
  EXPECT_EQ(seen, std::vector<std::string>{"a"});

  Pages more{.byToken = {{"", {{"a"}, "t1"}}, {"t1", {{"b"}, ""}}}, .asked = {}};
  // Here every fetch would succeed, but the handler fails on the first page, so t1 is never
  // requested.
  const core::Status handlerFailed = ForEachPage(more, [](const Page&) { return core::Status(core::Fail("full")); });
  ASSERT_FALSE(handlerFailed.has_value());
  EXPECT_EQ(handlerFailed.error().message(), "full");
  EXPECT_EQ(more.asked, std::vector<std::string>{""});
}

// Pages "", "p1", "p2" ... in runs of (count, whether each holds an item);
// page n's item is "i<n>", and the last page names no next one.
std::map<std::string, Page> PagesInRuns(const std::vector<std::pair<std::size_t, bool>>& runs) {
  // One flag per page, e.g. runs {{1,true},{2,false}} give true,false,false: pages "", p1 and p2,
  // with only "" holding i0.
  std::vector<bool> filled;
  for (const auto& [count, holds] : runs) filled.insert(filled.end(), count, holds);
  // Page 0 gets the empty token because a walk begins by asking for it.
  const auto token = [](std::size_t n) { return n == 0 ? std::string() : "p" + std::to_string(n); };
  std::map<std::string, Page> pages;
  for (std::size_t n = 0; n < filled.size(); ++n) {
    // The final page names no next page, so a walk over all of them ends without error.
    Page page{.Items = {}, .NextPageToken = n + 1 < filled.size() ? token(n + 1) : ""};
    if (filled[n]) page.Items.push_back("i" + std::to_string(n));
    pages[token(n)] = std::move(page);
  }
  return pages;
}

TEST(ForEachPageTest, ALongRunOfEmptyPagesEndsTheWalk) {
  const std::string kStopped = "listing stopped: 1000 pages in a row held no items";
  struct Case {
    std::string name;
    std::vector<std::pair<std::size_t, bool>> runs;
    std::size_t asked;
    std::vector<std::string> seen;
    std::string error;  // empty: the walk succeeds
  };
  // The walk fails once 1000 empty pages in a row have been handed over and another page is named.
  // AfterAnItem asks 1001 pages and never reaches the last item. With exactly 1000 empty pages the
  // last one names nothing, so the walk succeeds. A single item resets the count, so all 2000
  // pages are read.
  const std::vector<Case> cases = {
      {"AfterAnItem", {{1, true}, {1000, false}, {1, true}}, 1001, {"i0"}, kStopped},
      {"FromTheFirstPage", {{1001, false}}, 1000, {}, kStopped},
      {"TheThousandthIsTheLastPage", {{1000, false}}, 1000, {}, ""},
      {"AnItemStartsTheCountAgain", {{999, false}, {1, true}, {999, false}, {1, true}}, 2000, {"i999", "i1999"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pages pages{.byToken = PagesInRuns(c.runs), .asked = {}};
    std::vector<std::string> seen;
    const core::Status walked = Walk(pages, seen);
    if (c.error.empty()) {
      EXPECT_TRUE(walked.has_value()) << walked.error().message();
    } else {
      ASSERT_FALSE(walked.has_value());
      EXPECT_EQ(walked.error().message(), c.error);
    }
    EXPECT_EQ(pages.asked.size(), c.asked);
    EXPECT_EQ(seen, c.seen);
  }
}

// Records every write that reaches it, so that a test sees how the text came.
class WriteLog : public std::streambuf {
 public:
  std::vector<std::string> writes;
  bool fail = false;

 protected:
  // Each block becomes one entry, so a page written in a single call shows up as one string. With
  // fail set it accepts nothing, which makes the ostream report the write as failed.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (fail) return 0;
    writes.emplace_back(s, static_cast<std::size_t>(n));
    return n;
  }
  // Single characters arrive here because this buffer never sets up a put area; returning eof
  // marks the write as failed.
  int_type overflow(int_type c) override {
    if (fail || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    writes.emplace_back(1, traits_type::to_char_type(c));
    return c;
  }
};

// Writes each item on a line of its own; the item "bad" cannot be formatted.
class LineFormat final : public formats::OutputFormat {
 public:
  // Fails for "bad" before writing anything, so only the items before it in its page reach the
  // output.
  core::Status Format(std::ostream& w, const formats::AnyRecord& record) override {
    const std::string& item = *record.As<std::string>();
    if (item == "bad") return core::Fail("cannot format bad");
    w << item << '\n';
    return core::Ok();
  }
};

// A page reaches the output in one write, before the next page is asked for;
// an item that cannot be formatted ends the listing after the items before it
// were written, and a failed write ends it before the next page.
TEST(FormatEachPageTest, WritesEachPageAtOnceBeforeAskingForTheNext) {
  struct Case {
    std::string name;
    std::map<std::string, Page> byToken;
    bool failingOutput;
    std::vector<std::string> writes;
    std::vector<std::string> asked;
    std::vector<std::size_t> writesWhenAsked;  // the writes made when each page was asked for
    std::string error;                         // empty: the listing succeeds
  };
  // In PageByPage, {0, 1, 1} means no write before the first fetch, one write of "a\nb\n" before
  // t1, and nothing more from the empty page t1 before t2. When an item cannot be formatted, t1 is
  // never asked for. For a failed write, the error only has to contain "write".
  const std::vector<Case> cases = {
      {"PageByPage",
       {{"", {{"a", "b"}, "t1"}}, {"t1", {{}, "t2"}}, {"t2", {{"c"}, ""}}},
       false,
       {"a\nb\n", "c\n"},
       {"", "t1", "t2"},
       {0, 1, 1},
       ""},
      {"AnItemThatCannotBeFormatted",
       {{"", {{"a", "bad", "c"}, "t1"}}, {"t1", {{"d"}, ""}}},
       false,
       {"a\n"},
       {""},
       {0},
       "cannot format bad"},
      {"AFailedWrite", {{"", {{"a"}, "t1"}}, {"t1", {{"b"}, ""}}}, true, {}, {""}, {0}, "write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLog log;
    log.fail = c.failingOutput;
    std::ostream out(&log);
    LineFormat format;
    std::vector<std::size_t> writesWhenAsked;
    Pages pages{.byToken = c.byToken, .asked = {}};
    // The write count at each fetch shows whether the previous page was already out before the
    // next request.
    const auto fetch = [&](const std::string& token) {
      writesWhenAsked.push_back(log.writes.size());
      return pages(token);
    };
    const core::Status listed = FormatEachPage(out, format, fetch);
    if (c.error.empty()) {
      EXPECT_TRUE(listed.has_value()) << listed.error().message();
    } else {
      ASSERT_FALSE(listed.has_value());
      // Only a substring is matched, since the rest of the message for a failed write is
      // FormatEachPage's own.
      EXPECT_NE(listed.error().message().find(c.error), std::string::npos) << listed.error().message();
    }
    EXPECT_EQ(log.writes, c.writes);
    EXPECT_EQ(pages.asked, c.asked);
    EXPECT_EQ(writesWhenAsked, c.writesWhenAsked);
  }
}

}  // namespace
}  // namespace velquarin::command
