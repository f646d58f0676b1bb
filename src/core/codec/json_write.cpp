#include "core/codec/json_write.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/codec/json_scanner.hpp"
#include "core/codec/plain_run.hpp"
#include "core/utf8.hpp"

namespace velquarin::codec {
namespace {

using detail::IsSpace;
using detail::Scanner;

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned v) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(v >> shift) & 0xF];
}

constexpr bool IsHtmlSpecial(char c) { return c == '<' || c == '>' || c == '&'; }

// The bytes that a JSON string escaping '<', '>' and '&' takes as they are.
constexpr auto kHtmlSafe = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\' && !IsHtmlSpecial(static_cast<char>(c));
  return table;
}();
// C2 80 to C2 9F (U+0080 to U+009F) at s[i].
bool IsC1Control(std::string_view s, std::size_t i) {
  return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0xC2 &&
         (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0x80;
}

// The end of a run [i, run) of bytes that go out as they are, cut at its
// first DEL when DEL is escaped: both kinds of run let it through.
std::size_t CutAtDelete(std::string_view s, std::size_t i, std::size_t run, bool escape_controls) {
  if (!escape_controls) return run;
  const void* del = std::memchr(s.data() + i, 0x7F, run - i);
  return del == nullptr ? run : static_cast<std::size_t>(static_cast<const char*>(del) - s.data());
}

// E2 80 A8 / E2 80 A9 at s[i].
bool IsLineOrParagraphSeparator(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
         (static_cast<unsigned char>(s[i + 2]) & ~1u) == 0xA8;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s, bool escape_html, bool escape_controls) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    // Bytes that stand for themselves go in one run.
    std::size_t run = i;
    if (escape_html) {
      while (run < s.size() && kHtmlSafe[static_cast<unsigned char>(s[run])]) ++run;
    } else {
      run += PlainRun(s, i, true);
    }
    run = CutAtDelete(s, i, run, escape_controls);
    out.append(s.substr(i, run - i));
    i = run;
    if (i == s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out.append("\\\"");
          break;
        case '\\':
          out.append("\\\\");
          break;
        case '\b':
          out.append("\\b");
          break;
        case '\f':
          out.append("\\f");
          break;
        case '\n':
          out.append("\\n");
          break;
        case '\r':
          out.append("\\r");
          break;
        case '\t':
          out.append("\\t");
          break;
        default:
          AppendUnicodeEscape(out, c);  // other control characters, DEL, and HTML's specials
      }
      ++i;
      continue;
    }
    const core::Rune r = core::DecodeRune(s, i);
    if (r.invalid()) {
      out.append("\\ufffd");
    } else if (r.value == 0x2028 || r.value == 0x2029 || (escape_controls && r.value <= 0x9F)) {
      AppendUnicodeEscape(out, r.value);
    } else {
      out.append(s.substr(i, r.size));
    }
    i += r.size;
  }
  out += '"';
}

core::Status AppendCompactJson(std::string& out, std::string_view json, bool escape_html, bool escape_controls) {
  Scanner scanner;
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (scanner.InString()) {
      // A run of string bytes that neither the scanner nor the escaping act on.
      std::size_t run = i;
      while (run < json.size() && kHtmlSafe[static_cast<unsigned char>(json[run])]) ++run;
      run = CutAtDelete(json, i, run, escape_controls);
      out.append(json.substr(i, run - i));
      scanner.SkipStringBytes(run - i);
      i = run;
      if (i == json.size()) break;
    }
    const char c = json[i];
    if (!scanner.Step(static_cast<unsigned char>(c))) return core::Fail(*scanner.error());
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (IsSpace(static_cast<unsigned char>(c))) {
      continue;
    }
    // Valid JSON holds DEL and bytes from 0x80 up only inside strings.
    if ((escape_html && IsHtmlSpecial(c)) || (escape_controls && c == '\x7f')) {
      AppendUnicodeEscape(out, static_cast<unsigned char>(c));
    } else if (escape_controls && IsC1Control(json, i)) {
      AppendUnicodeEscape(out, static_cast<unsigned char>(json[i + 1]));
      if (!scanner.Step(static_cast<unsigned char>(json[++i]))) return core::Fail(*scanner.error());
    } else if (escape_html && IsLineOrParagraphSeparator(json, i)) {
      AppendUnicodeEscape(out, 0x2028 | (static_cast<unsigned char>(json[i + 2]) & 1u));
      for (int k = 0; k < 2; ++k) {
        if (!scanner.Step(static_cast<unsigned char>(json[++i]))) return core::Fail(*scanner.error());
      }
    } else {
      out += c;
    }
  }
  if (!scanner.Finish()) return core::Fail(*scanner.error());
  return core::Ok();
}

void AppendIndentedJson(std::string& out, std::string_view compact, int indent, int depth) {
  bool need_indent = false;
  const auto newline = [&] {
    out += '\n';
    out.append(static_cast<std::size_t>(depth * indent), ' ');
  };
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (need_indent && c != '}' && c != ']') {
      // The container has content: open its first line.
      need_indent = false;
      ++depth;
      newline();
    }
    switch (c) {
      case '"': {
        // The whole string at once, up to its closing quote.
        const std::size_t end = std::min(JsonStringEnd(compact, i) + 1, compact.size());
        out.append(compact.substr(i, end - i));
        i = end - 1;
        break;
      }
      case '{':
      case '[':
        out += c;
        need_indent = true;
        break;
      case ',':
        out += c;
        newline();
        break;
      case ':':
        out.append(": ");
        break;
      case '}':
      case ']':
        if (need_indent) {
          need_indent = false;
        } else {
          --depth;
          newline();
        }
        out += c;
        break;
      default:
        out += c;
    }
  }
}

}  // namespace velquarin::codec
