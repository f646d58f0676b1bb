#pragma once
// The run of string bytes that JSON reading and writing pass through as they
// are, found eight bytes at a time: most of a document is such text.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velquarin::codec {

// The number of bytes from s[i] on that are neither '"', '\\' nor control
// characters, nor, with `ascii_only`, bytes from 0x80 up. Bytes are read in
// memory order, so this holds on little-endian machines.
inline std::size_t PlainRun(std::string_view s, std::size_t i, bool ascii_only) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  // Nonzero when a byte of w is below n (n <= 128).
  const auto any_below = [](std::uint64_t w, std::uint64_t n) { return (w - kOnes * n) & ~w & kHigh; };
  const std::size_t start = i;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);
    const std::uint64_t special = any_below(w ^ (kOnes * '"'), 1) | any_below(w ^ (kOnes * '\\'), 1) |
                                  any_below(w, 0x20) | (ascii_only ? w & kHigh : 0);
    // The lowest flagged byte is a true match (a borrow only flags bytes above one).
    if (special != 0) return i - start + static_cast<std::size_t>(std::countr_zero(special) / 8);
  }
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\' || c < 0x20 || (ascii_only && c >= 0x80)) break;
  }
  return i - start;
}

}  // namespace velquarin::codec
