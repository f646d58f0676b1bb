#pragma once
// Small helpers over maps keyed by text.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace velquarin::util {

// The map's keys, one per entry; callers must not rely on their order.
template <class Map>
std::vector<typename Map::key_type> ExtractKeys(const Map& map) {
  std::vector<typename Map::key_type> keys;
  keys.reserve(map.size());
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

// keys[i] -> values[i]; a later duplicate key replaces an earlier one.
template <class K, class V>
core::Result<std::map<K, V>> ZipToMap(const std::vector<K>& keys, const std::vector<V>& values) {
  if (keys.size() != values.size()) return core::Fail("cannot zip slices of different length");
  std::map<K, V> zipped;
  for (std::size_t i = 0; i < keys.size(); ++i) zipped.insert_or_assign(keys[i], values[i]);
  return zipped;
}

}  // namespace velquarin::util
