/*
 * Keeps each resource in a map keyed by an ever-growing insertion sequence, with an id index
 * beside it. Listing walks that map, and a page token records the last sequence handed out.
 * Sequences are never reused and a replaced record keeps its own, so paging resumes in place after
 * inserts, replacements and deletions.
 */
#include "support/platform/resource_store.hpp"

#include <algorithm>
#include <charconv>

namespace velquarin::testing {
namespace {

// Page tokens name the sequence of the last item handed out.
constexpr std::string_view kTokenPrefix = "after-";

std::string PageToken(std::uint64_t sequence) { return std::string(kTokenPrefix) + std::to_string(sequence); }

// "after-12" gives 12. An empty, signed or out-of-range number after the prefix gives nullopt, and
// so does one followed by other text.
std::optional<std::uint64_t> ParsePageToken(std::string_view token) {
  if (!token.starts_with(kTokenPrefix)) return std::nullopt;
  token.remove_prefix(kTokenPrefix.size());
  std::uint64_t sequence = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), sequence);
  if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return sequence;
}

}  // namespace

core::Result<Json> ResourceStore::ListAnswer(const Query& query, const std::string& items_key) const {
  int page_size = 0;
  // An empty page_size counts as absent and leaves 0, which List turns into the default.
  if (const auto text = QueryValue(query, "page_size"); text && !text->empty()) {
    const auto parsed = ParseDecimal<int>(*text);
    if (!parsed) return core::Fail("invalid page_size");
    page_size = *parsed;
  }
  auto page = List(page_size, QueryValue(query, "page_token").value_or(""));
  if (!page) return core::Fail(page.error());
  Json body = Json::object();
  if (!page->next_page_token.empty()) body["next_page_token"] = page->next_page_token;
  body[items_key] = Json::array();
  for (auto& item : page->items) body[items_key].push_back(std::move(item));
  return body;
}

std::string ResourceStore::NextId() {
  std::string id;
  do {
    // generated_ never goes back, and ids already taken (for example, put explicitly) are skipped.
    id = Numbered(id_prefix_, ++generated_);
  } while (by_id_.contains(id));
  return id;
}

void ResourceStore::Put(Json resource) {
  const std::string id = resource.at("id").get<std::string>();
  if (const auto it = by_id_.find(id); it != by_id_.end()) {
    // A replacement keeps the original sequence, so the item stays where it was in listings.
    items_[it->second] = std::move(resource);
    return;
  }
  by_id_.emplace(id, ++sequence_);
  items_.emplace(sequence_, std::move(resource));
}

Json* ResourceStore::Find(const std::string& id) {
  const auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : &items_.at(it->second);
}

const Json* ResourceStore::Find(const std::string& id) const {
  const auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : &items_.at(it->second);
}

bool ResourceStore::Erase(const std::string& id) {
  const auto it = by_id_.find(id);
  if (it == by_id_.end()) return false;
  items_.erase(it->second);
  by_id_.erase(it);
  return true;
}

core::Result<ResourceStore::Page> ResourceStore::List(int page_size, const std::string& page_token) const {
  std::uint64_t after = 0;
  if (!page_token.empty()) {
    const auto parsed = ParsePageToken(page_token);
    if (!parsed) return core::Fail("invalid page token");
    after = *parsed;
  }
  // A page size of 0 or -3 gives 50, and 5000 gives 1000.
  const auto size = static_cast<std::size_t>(page_size < 1 ? kDefaultPageSize : std::min(page_size, kMaxPageSize));
  Page page;
  // upper_bound finds the first item after the token's sequence even when that item was erased.
  auto it = items_.upper_bound(after);
  for (; it != items_.end() && page.items.size() < size; ++it) page.items.push_back(it->second);
  // A token is issued only when items remain. With 120 items at sequences 1 to 120, page size 0
  // yields items 1 to 50 and "after-50". A well-formed token past the end yields an empty page and
  // no token.
  if (it != items_.end() && !page.items.empty()) page.next_page_token = PageToken(std::prev(it)->first);
  return page;
}

}  // namespace velquarin::testing
