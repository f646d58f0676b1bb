#pragma once
// What one answer of a server may hold. Decoding multiplies: an empty item
// "{}" of three bytes becomes a record of up to 816 bytes (a connection), a
// map member of a few bytes a tree node of about a hundred. Within these
// bounds the lists and maps of one answer cost at most about 80 MB and 110 MB
// whatever a server sends, while the largest page the program asks for (100
// streams with schemas of a thousand fields) stays well inside them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velquarin {

// List items at any depth.
inline constexpr std::size_t kMaxAnswerItems = 100'000;
// Object members at any depth (record fields and map entries alike).
inline constexpr std::size_t kMaxAnswerMembers = 1'000'000;

// What a JSON text holds beyond the bounds ("holds more than 100000 list
// items"), or nothing. The text is only counted, not checked: one that is not
// JSON is left to its decoder.
std::optional<std::string> ExceedsAnswerLimits(std::string_view json);

}  // namespace velquarin
