#pragma once
// UTF-8 decoding with the replacement rule both wire formats use: every byte
// that does not start a valid sequence counts as one U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace velquarin::core {

inline constexpr char32_t kReplacementRune = 0xFFFD;

struct Rune {
  char32_t value;
  std::size_t size;  // bytes read; 1 with kReplacementRune for an invalid byte
  [[nodiscard]] bool invalid() const { return value == kReplacementRune && size == 1; }
};

// The code point starting at s[i] (i < s.size()).
Rune DecodeRune(std::string_view s, std::size_t i);

void AppendRune(std::string& out, char32_t r);

// `s` with every invalid byte replaced by U+FFFD.
std::string ToValidUtf8(std::string_view s);

}  // namespace velquarin::core
