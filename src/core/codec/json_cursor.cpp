#include "core/codec/json_cursor.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <variant>

#include "core/codec/plain_run.hpp"
#include "core/utf8.hpp"

namespace velquarin::codec {
namespace {

unsigned HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

unsigned Hex4(std::string_view s, std::size_t i) {
  unsigned v = 0;
  for (std::size_t k = i; k < i + 4; ++k) v = v * 16 + HexValue(s[k]);
  return v;
}

bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

JsonNumber ReadJsonNumberLiteral(std::string_view token) {
  // Integers that fit 64 bits stay exact; the rest is a double, as in a parsed value.
  if (!token.empty() && token.find_first_of(".eE") == std::string_view::npos) {
    const char* last = token.data() + token.size();
    if (token.front() == '-') {
      std::int64_t value = 0;
      const auto [end, ec] = std::from_chars(token.data(), last, value);
      if (ec == std::errc() && end == last) return value;
    } else {
      std::uint64_t value = 0;
      const auto [end, ec] = std::from_chars(token.data(), last, value);
      if (ec == std::errc() && end == last) return value;
    }
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec == std::errc()) return value;
  // Out of range: what strtod makes of it, as the parser has it (a number too
  // small for a double reads as 0 or a subnormal).
  return std::strtod(std::string(token).c_str(), nullptr);
}

double JsonNumberAsDouble(const JsonNumber& number) {
  if (const auto* integer = std::get_if<std::int64_t>(&number); integer != nullptr && *integer == 0) return -0.0;
  return std::visit([](auto v) { return static_cast<double>(v); }, number);
}

std::string_view KindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::String:
      return "string";
    case JsonKind::Number:
      return "number";
    case JsonKind::Boolean:
      return "bool";
    case JsonKind::Array:
      return "array";
    case JsonKind::Object:
      return "object";
    case JsonKind::Null:
      break;
  }
  return "null";
}

void JsonCursor::SkipString() {
  // A quote closes the string unless an odd number of backslashes precede it.
  const std::size_t open = pos_;
  for (std::size_t from = open + 1;;) {
    const auto* quote = static_cast<const char*>(std::memchr(text_.data() + from, '"', text_.size() - from));
    const std::size_t at = static_cast<std::size_t>(quote - text_.data());
    std::size_t backslashes = 0;
    while (at - backslashes - 1 > open && text_[at - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) {
      pos_ = at + 1;
      return;
    }
    from = at + 1;
  }
}

void JsonCursor::SkipNumber() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) break;
    ++pos_;
  }
}

void JsonCursor::Skip() {
  SkipSpace();
  switch (text_[pos_]) {
    case '"':
      SkipString();
      return;
    case '[':
    case '{': {
      int depth = 0;
      do {
        const char c = text_[pos_];
        if (c == '"') {
          SkipString();
          continue;
        }
        if (c == '[' || c == '{') ++depth;
        if (c == ']' || c == '}') --depth;
        ++pos_;
      } while (depth > 0);
      return;
    }
    case 't':
    case 'n':
      pos_ += 4;
      return;
    case 'f':
      pos_ += 5;
      return;
    default:
      SkipNumber();
  }
}

bool JsonCursor::ReadBool() {
  SkipSpace();
  const bool value = text_[pos_] == 't';
  pos_ += value ? 4 : 5;
  return value;
}

void JsonCursor::ReadDecodedString(std::string& out) {
  ++pos_;  // the opening quote
  for (;;) {
    const std::size_t start = pos_;
    pos_ += PlainRun(text_, pos_, true);
    out.append(text_.data() + start, pos_ - start);
    const char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      return;
    }
    if (c != '\\') {
      const core::Rune r = core::DecodeRune(text_, pos_);
      if (r.invalid()) {
        core::AppendRune(out, core::kReplacementRune);
      } else {
        out.append(text_.data() + pos_, r.size);
      }
      pos_ += r.size;
      continue;
    }
    const char escape = text_[pos_ + 1];
    if (escape != 'u') {
      switch (escape) {
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        default:
          out += escape;  // '"', '\\', '/'
      }
      pos_ += 2;
      continue;
    }
    const unsigned unit = Hex4(text_, pos_ + 2);
    char32_t rune = unit;
    pos_ += 6;
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      // Only a high surrogate followed by a low one makes a code point.
      rune = core::kReplacementRune;
      if (unit < 0xDC00 && pos_ + 6 <= text_.size() && text_[pos_] == '\\' && text_[pos_ + 1] == 'u') {
        const unsigned low = Hex4(text_, pos_ + 2);
        if (IsLowSurrogate(low)) {
          rune = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          pos_ += 6;
        }
      }
    }
    core::AppendRune(out, rune);
  }
}

std::string_view JsonCursor::ReadRaw() {
  SkipSpace();
  const std::size_t begin = pos_;
  Skip();
  return text_.substr(begin, pos_ - begin);
}

}  // namespace velquarin::codec
