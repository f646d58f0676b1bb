#pragma once
// Every listing walks its pages the same way: ask for the first page with an
// empty token, hand over each page, and ask again with the page's
// next_page_token until one comes back empty. A server that answers with a
// token it was already sent would keep a listing going forever; such a token
// ends the listing with an error instead, after the items of the page that
// carried it were handed over, so nothing already printed is lost. So does
// a long run of empty pages that keep naming new tokens.

#include <concepts>
#include <functional>
#include <ostream>
#include <ranges>
#include <string>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "core/error.hpp"
#include "core/gotext.hpp"
#include "formats/output_format.hpp"

namespace velquarin::command {

// A listing ends with an error after this many pages in a row without items
// that still name a next page: a server that sends ever new tokens with
// empty pages would otherwise keep it going forever without a line of output.
inline constexpr int kMaxEmptyPagesInARow = 1000;

// fetch: (const std::string& pageToken) -> core::Result<Page>, where Page has
// a NextPageToken text; items: a page's items (a member pointer or a function
// of the page); each: (Page&) -> core::Status. The first failure of either
// ends the walk with its error.
template <class Fetch, class Items, class Each>
core::Status ForEachPage(Fetch&& fetch, Items items, Each&& each) {
  std::string token;
  std::unordered_set<std::string> sent = {token};
  int emptyInARow = 0;
  while (true) {
    auto page = fetch(token);
    if (!page) return core::Fail(page.error());
    emptyInARow = std::ranges::empty(std::invoke(items, *page)) ? emptyInARow + 1 : 0;
    if (core::Status handled = each(*page); !handled) return handled;
    std::string next = std::move(page->NextPageToken);
    if (next.empty()) return core::Ok();
    if (!sent.insert(next).second) {
      return core::Failf("the server sent the page token {} again", core::Quote(next));
    }
    if (emptyInARow == kMaxEmptyPagesInARow) {
      return core::Failf("listing stopped: {} pages in a row held no items", kMaxEmptyPagesInARow);
    }
    token = std::move(next);
  }
}

// A page's items, for pages that hold them in Items.
inline constexpr auto kPageItems = [](const auto& page) -> const auto& { return page.Items; };

// The same for pages that hold their items in Items.
template <class Fetch, class Each>
core::Status ForEachPage(Fetch&& fetch, Each&& each) {
  return ForEachPage(std::forward<Fetch>(fetch), kPageItems, std::forward<Each>(each));
}

// Every item of every page, written by format to out; `items` gives a page's
// items (a member pointer or a function of the page). A page's items are
// formatted into one text and written with one call before the next page is
// asked for: output still comes page by page, for one system call a page
// instead of one a record. A failed write ends the listing rather than being
// passed over; so does an item that cannot be formatted, after the items
// before it were written.
template <class Fetch, class Items>
core::Status FormatEachPage(std::ostream& out, formats::OutputFormat& format, Fetch&& fetch, Items items) {
  std::string page_text;  // kept from page to page for its memory
  return ForEachPage(std::forward<Fetch>(fetch), items, [&](const auto& page) -> core::Status {
    page_text.clear();
    core::Status formatted;
    for (const auto& item : std::invoke(items, page)) {
      if (formatted = format.FormatTo(page_text, item); !formatted) break;
    }
    if (!page_text.empty()) {
      if (core::Status written = format.Write(out, page_text); !written) return written;
    }
    return formatted;
  });
}

// The same for pages that hold their items in Items.
template <class Fetch>
core::Status FormatEachPage(std::ostream& out, formats::OutputFormat& format, Fetch&& fetch) {
  return FormatEachPage(out, format, std::forward<Fetch>(fetch), kPageItems);
}

}  // namespace velquarin::command
