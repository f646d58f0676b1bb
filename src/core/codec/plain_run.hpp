#pragma once
// The run of string bytes that JSON reading and writing pass through as they
// are, found eight bytes at a time: most of a document is such text.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velquarin::codec {

namespace detail {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHigh = 0x8080808080808080u;

// The high bit of each byte of w below n (n <= 128). A borrow only flags
// bytes above a true match, so the lowest flagged byte is one.
constexpr std::uint64_t BytesBelow(std::uint64_t w, std::uint64_t n) { return (w - kOnes * n) & ~w & kHigh; }
constexpr std::uint64_t BytesEqual(std::uint64_t w, char c) {
  return BytesBelow(w ^ (kOnes * static_cast<unsigned char>(c)), 1);
}

// The high bit of each byte of w that is '"', '\\' or a control character,
// or, with `ascii_only`, from 0x80 up. Bytes are in memory order on
// little-endian machines.
constexpr std::uint64_t SpecialBytes(std::uint64_t w, bool ascii_only) {
  return BytesEqual(w, '"') | BytesEqual(w, '\\') | BytesBelow(w, 0x20) | (ascii_only ? w & kHigh : 0);
}

}  // namespace detail

// The number of bytes from s[i] on that are neither '"', '\\' nor control
// characters, nor, with `ascii_only`, bytes from 0x80 up. Bytes are read in
// memory order, so this holds on little-endian machines.
inline std::size_t PlainRun(std::string_view s, std::size_t i, bool ascii_only) {
  const std::size_t start = i;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);
    const std::uint64_t special = detail::SpecialBytes(w, ascii_only);
    if (special != 0) return i - start + static_cast<std::size_t>(std::countr_zero(special) / 8);
  }
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\' || c < 0x20 || (ascii_only && c >= 0x80)) break;
  }
  return i - start;
}

// Whether a JSON string holds s as it is: no byte of it is '"', '\\', a
// control character or from 0x80 up, nor, with `html`, '<', '>' or '&'. Texts
// of a record are short, so each one is read as whole words, the last one
// overlapping the one before; texts under eight bytes are gathered into one.
inline bool IsPlainAscii(std::string_view s, bool html) {
  const auto special = [html](std::uint64_t w) {
    std::uint64_t found = detail::SpecialBytes(w, true);
    if (html) found |= detail::BytesEqual(w, '<') | detail::BytesEqual(w, '>') | detail::BytesEqual(w, '&');
    return found;
  };
  const std::size_t n = s.size();
  std::uint64_t w;
  if (n < 8) {
    if (n == 0) return true;
    if (n >= 4) {
      std::uint32_t low, high;
      std::memcpy(&low, s.data(), sizeof low);
      std::memcpy(&high, s.data() + n - 4, sizeof high);
      w = low | std::uint64_t{high} << 32;
    } else {
      // The first, middle and last bytes; the others a plain 'a'.
      const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(s[i])}; };
      w = (detail::kOnes * 'a' & ~std::uint64_t{0xFFFFFF}) | byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
    }
    return special(w) == 0;
  }
  std::uint64_t found = 0;
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&w, s.data() + i, sizeof w);
    found |= special(w);
  }
  std::memcpy(&w, s.data() + n - 8, sizeof w);
  return (found | special(w)) == 0;
}

}  // namespace velquarin::codec
