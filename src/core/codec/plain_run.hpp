#pragma once
// The run of string bytes that JSON reading and writing pass through as they
// are, found eight bytes at a time: most of a document is such text.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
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

// The position of the quote that closes the JSON string opened by the quote
// at json[open], escapes stepped over; json.size() when no quote closes it.
inline std::size_t JsonStringEnd(std::string_view json, std::size_t open) {
  std::size_t i = open + 1;
  for (;;) {
    i += PlainRun(json, i, false);
    if (i >= json.size()) return json.size();
    if (json[i] == '"') return i;
    i += json[i] == '\\' ? 2 : 1;  // an escape, or a raw control character
  }
}

// Whether every JSON output holds s as it is: no byte of it is '"', '\\', a
// control character, DEL or from 0x80 up, nor, with `html`, '<', '>' or '&'. Texts
// of a record are short, so each one is read as whole words, the last one
// overlapping the one before; texts under eight bytes are gathered into one.
inline bool IsPlainAscii(std::string_view s, bool html) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  // Each byte's high bit tells whether it may stand as it is: a byte plus 0x60
  // reaches 0x80 from ' ' on, and a byte xor c plus 0x7F unless it is c. A
  // word with a byte from 0x80 up is refused anyway, and in any other word no
  // sum carries into the next byte.
  const auto plain = [html](std::uint64_t w) {
    const auto other_than = [w](char c) { return (w ^ (kOnes * static_cast<unsigned char>(c))) + kOnes * 0x7F; };
    std::uint64_t ok = (w + kOnes * 0x60) & other_than('"') & other_than('\\') & other_than('\x7f');
    if (html) ok &= other_than('<') & other_than('>') & other_than('&');
    return ((w | ~ok) & kHigh) == 0;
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
      w = (kOnes * 'a' & ~std::uint64_t{0xFFFFFF}) | byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
    }
    return plain(w);
  }
  bool all = true;
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&w, s.data() + i, sizeof w);
    all &= plain(w);
  }
  std::memcpy(&w, s.data() + n - 8, sizeof w);
  return all && plain(w);
}

// Copies n bytes in moves of fixed size, the last one overlapping the one
// before: for the short texts of records, less than a call costs.
[[gnu::always_inline]] inline void CopyShort(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// Replaces what `out` holds with `text`: for the short texts of records this
// keeps to the inline buffer. The callback's size is not used: g++ 12's
// library hands it the new capacity when the text grows.
inline void AssignShort(std::string& out, std::string_view text) {
  out.resize_and_overwrite(text.size(), [text](char* to, std::size_t /*room*/) {
    CopyShort(to, text.data(), text.size());
    return text.size();
  });
}

// Whether the n bytes at a and b are equal. Keys are short: words compared in
// place (the last one overlapping) beat a call to memcmp.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  const auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  const auto half = [](const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  if (n < 8) return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
  for (std::size_t i = 0; i + 8 < n; i += 8) {
    if (word(a + i) != word(b + i)) return false;
  }
  return word(a + n - 8) == word(b + n - 8);
}

}  // namespace velquarin::codec
