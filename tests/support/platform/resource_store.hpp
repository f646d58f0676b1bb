#pragma once
// Resources of one kind (connections, streams, pipelines or secrets)
// as JSON objects in creation order, with generated ids and paging
// that stays stable while items come and go. Not locked: its service locks.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error.hpp"
#include "support/platform/wire.hpp"

namespace velquarin::testing {

class ResourceStore {
 public:
  static constexpr int kDefaultPageSize = 50;
  static constexpr int kMaxPageSize = 1000;

  explicit ResourceStore(std::string id_prefix) : id_prefix_(std::move(id_prefix)) {}

  // The next free generated id ("conn-0001", ...).
  std::string NextId();
  // Adds the resource under its "id", or replaces it in place.
  void Put(Json resource);
  [[nodiscard]] Json* Find(const std::string& id);
  [[nodiscard]] const Json* Find(const std::string& id) const;
  bool Erase(const std::string& id);
  [[nodiscard]] std::size_t Size() const { return by_id_.size(); }

  struct Page {
    std::vector<Json> items;
    std::string next_page_token;  // empty on the last page
  };
  // A page of up to `page_size` items (below 1: the default) after the
  // position the token names; an unknown token is an error.
  [[nodiscard]] core::Result<Page> List(int page_size, const std::string& page_token) const;
  // The answer of a list request: the page its page_size and page_token ask
  // for, as {"next_page_token" (when not empty), `items_key`}; a malformed
  // query is an error.
  [[nodiscard]] core::Result<Json> ListAnswer(const Query& query, const std::string& items_key = "items") const;

 private:
  std::string id_prefix_;
  std::uint64_t generated_ = 0;
  std::uint64_t sequence_ = 0;
  std::map<std::uint64_t, Json> items_;  // by insertion sequence
  std::unordered_map<std::string, std::uint64_t> by_id_;
};

}  // namespace velquarin::testing
