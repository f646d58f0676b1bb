/*
 * Rewrites control characters as visible escapes, byte by byte for ASCII and by decoded sequence
 * otherwise. The two public escapers differ only in the cell flag, and the line builders put their
 * prefix before EscapeControls output.
 */
#include "util/terminal.hpp"

#include <fmt/format.h>

#include "core/utf8.hpp"

namespace velquarin::util {

namespace {

std::string Escape(std::string_view text, bool cell) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      // Outside a cell, CR is written as \x0d and LF passes through.
      if (cell && (byte == '\r' || byte == '\n')) {
        out += byte == '\r' ? "\\r" : "\\n";
      } else if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f) {
        out += fmt::format("\\x{:02x}", byte);
      } else {
        out += text[i];
      }
      ++i;
      continue;
    }
    const core::Rune rune = core::DecodeRune(text, i);
    // An invalid sequence is escaped only when its first byte is at most 0x9f; above that its
    // bytes are copied as they are.
    if (rune.invalid() && byte <= 0x9f) {
      out += fmt::format("\\x{:02x}", byte);
    } else if (!rune.invalid() && rune.value >= 0x80 && rune.value <= 0x9f) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(rune.value));
    } else {
      out.append(text.substr(i, rune.size));
    }
    i += rune.size;
  }
  return out;
}

}  // namespace

std::string EscapeControls(std::string_view text) { return Escape(text, false); }

std::string EscapeCell(std::string_view text) { return Escape(text, true); }

std::string ErrorLine(std::string_view message) { return "Error: " + EscapeControls(message) + "\n"; }

std::string WarningLine(std::string_view message) { return "WARN: " + EscapeControls(message) + "\n"; }

}  // namespace velquarin::util
