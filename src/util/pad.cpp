/*
 * Counts code points by stepping through the text one decoded sequence at a time, and pads on the
 * right by that count.
 */
#include "util/pad.hpp"

#include "core/utf8.hpp"

namespace velquarin::util {

std::size_t RuneCount(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); i += core::DecodeRune(s, i).size) ++count;
  return count;
}

std::string PadRight(std::string_view s, std::size_t width) {
  std::string out(s);
  // A text already at or past width comes back unchanged.
  if (const std::size_t runes = RuneCount(s); runes < width) out.append(width - runes, ' ');
  return out;
}

}  // namespace velquarin::util
