#pragma once
// The text forms that the state enumerations of both API versions share: a
// table of names in value order, read case-sensitively in a fixed order of
// preference, written as a JSON string or a plain YAML scalar.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/codec/types.hpp"

namespace velquarin::service {

template <std::size_t N>
std::string_view NameAt(const std::array<std::string_view, N>& names, std::int32_t value) {
  // Only the table's values occur; anything else reads as the first name.
  if (value < 0 || static_cast<std::size_t>(value) >= N) return names[0];
  return names[static_cast<std::size_t>(value)];
}

// The value of the first name of `order` equal to `text`, else 0.
template <std::size_t N, class State>
State LookupName(const std::array<std::string_view, N>& names, std::initializer_list<State> order,
                 std::string_view text) {
  for (const State s : order) {
    if (names[static_cast<std::size_t>(s)] == text) return s;
  }
  return static_cast<State>(0);
}

}  // namespace velquarin::service
