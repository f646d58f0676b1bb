#pragma once
// Every listing walks its pages the same way: ask for the first page with an
// empty token, hand over each page, and ask again with the page's
// next_page_token until one comes back empty. A server that answers with a
// token it was already sent would keep a listing going forever; such a token
// ends the listing with an error instead, after the items of the page that
// carried it were handed over, so nothing already printed is lost.

#include <concepts>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "core/error.hpp"
#include "core/gotext.hpp"

namespace velquarin::command {

// fetch: (const std::string& pageToken) -> core::Result<Page>, where Page has
// a NextPageToken text; each: (Page&) -> core::Status. The first failure of
// either ends the walk with its error.
template <class Fetch, class Each>
core::Status ForEachPage(Fetch&& fetch, Each&& each) {
  std::string token;
  std::unordered_set<std::string> sent = {token};
  while (true) {
    auto page = fetch(token);
    if (!page) return core::Fail(page.error());
    if (core::Status handled = each(*page); !handled) return handled;
    std::string next = std::move(page->NextPageToken);
    if (next.empty()) return core::Ok();
    if (!sent.insert(next).second) {
      return core::Failf("the server sent the page token {} again", core::Quote(next));
    }
    token = std::move(next);
  }
}

}  // namespace velquarin::command
