/*
 * Checks and converts UTF-8 one code point at a time: DecodeRune accepts only shortest forms, no
 * surrogates and nothing past U+10FFFF, AppendRune encodes a code point, and ToValidUtf8 steps by
 * each decoded size, copying valid sequences and writing the replacement rune otherwise.
 */
#include "core/utf8.hpp"

namespace velquarin::core {

Rune DecodeRune(std::string_view s, std::size_t i) {
  // i must be below s.size(), since the lead byte is read unchecked.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  const Rune bad{kReplacementRune, 1};
  std::size_t n;
  char32_t r;
  // Allowed range of the second byte; the rest are plain continuation bytes.
  unsigned char lo = 0x80, hi = 0xBF;
  // Leads C0, C1 and F5 upward fall to the bad case, since they could only start overlong forms or
  // code points past U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, r = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, r = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, r = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return bad;
  }
  // A sequence cut off by the end of s counts as one bad byte.
  if (i + n > s.size()) return bad;
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) return bad;
    // E2 82 AC builds 0x2, then 0x82, then 0x20AC.
    r = (r << 6) | (c & 0x3F);
  }
  return {r, n};
}

void AppendRune(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

std::string ToValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s, i);
    if (r.invalid()) {
      AppendRune(out, kReplacementRune);
    } else {
      out.append(s.substr(i, r.size));
    }
    i += r.size;
  }
  return out;
}

}  // namespace velquarin::core
