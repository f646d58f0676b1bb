#include "core/codec/yaml_scalar.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "core/utf8.hpp"

namespace velquarin::codec {
namespace {

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }

bool OneOf(std::string_view s, std::initializer_list<std::string_view> list) {
  for (const auto item : list) {
    if (s == item) return true;
  }
  return false;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Unsigned digits in `base`; nullopt when empty, on a bad digit or on overflow.
std::optional<std::uint64_t> ParseDigits(std::string_view s, int base) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    const int d = DigitValue(c);
    if (d >= base) return std::nullopt;
    if (v > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) {
      return std::nullopt;
    }
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  return v;
}

// An unsigned integer with an optional base prefix: 0x, 0o, 0b, or 0 for octal.
std::optional<std::uint64_t> ParseUintAnyBase(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int base = 10;
  if (s[0] == '0') {
    const char p = s.size() >= 3 ? static_cast<char>(s[1] | 0x20) : '\0';
    if (p == 'x' || p == 'o' || p == 'b') {
      base = p == 'x' ? 16 : p == 'o' ? 8 : 2;
      s.remove_prefix(2);
    } else {
      base = 8;
      s.remove_prefix(1);
      if (s.empty()) return 0;
    }
  }
  return ParseDigits(s, base);
}

std::optional<std::int64_t> ParseIntAnyBase(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const auto magnitude = ParseUintAnyBase(s);
  if (!magnitude) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (*magnitude > kMax + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - *magnitude);
  }
  if (*magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(*magnitude);
}

std::optional<double> ParseDecimalFloat(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc{} || end != s.data() + s.size() || std::isinf(v) || std::isnan(v)) return std::nullopt;
  return v;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool IsYamlStyleFloat(std::string_view s) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < s.size() && IsDigit(static_cast<unsigned char>(s[i]))) ++i;
    return i - start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  } else {
    if (digits() == 0) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      digits();
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// Reads 1 to `max` digits at s[i]; -1 when there are none.
int SmallNumber(std::string_view s, std::size_t& i, std::size_t max) {
  int v = 0;
  std::size_t n = 0;
  while (i < s.size() && n < max && IsDigit(static_cast<unsigned char>(s[i]))) {
    v = v * 10 + (s[i++] - '0');
    ++n;
  }
  return n == 0 ? -1 : v;
}

// Dates and date-times the YAML reader takes for timestamps: 2006-1-2,
// 2006-1-2T15:4:5[.frac](Z|±hh:mm) (also with "t"), 2006-1-2 15:4:5[.frac].
bool IsTimestamp(std::string_view s) {
  std::size_t i = 0;
  if (s.size() < 5 || SmallNumber(s, i, 4) < 0 || i != 4 || s[i++] != '-') return false;
  const int month = SmallNumber(s, i, 2);
  if (month < 1 || month > 12 || i >= s.size() || s[i++] != '-') return false;
  const int day = SmallNumber(s, i, 2);
  if (day < 1 || day > 31) return false;
  if (i == s.size()) return true;
  const char separator = s[i++];
  if (separator != 'T' && separator != 't' && separator != ' ') return false;
  const int hour = SmallNumber(s, i, 2);
  if (hour < 0 || hour > 23 || i >= s.size() || s[i++] != ':') return false;
  const int minute = SmallNumber(s, i, 2);
  if (minute < 0 || minute > 59 || i >= s.size() || s[i++] != ':') return false;
  const int second = SmallNumber(s, i, 2);
  if (second < 0 || second > 59) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (SmallNumber(s, i, 9) < 0) return false;
  }
  if (separator == ' ') return i == s.size();
  if (i < s.size() && s[i] == 'Z') return i + 1 == s.size();
  if (i + 6 != s.size() || (s[i] != '+' && s[i] != '-') || s[i + 3] != ':') return false;
  ++i;
  const int oh = SmallNumber(s, i, 2);
  ++i;
  const int om = SmallNumber(s, i, 2);
  return oh >= 0 && om >= 0 && i == s.size();
}

bool IsOldBool(std::string_view s) {
  return OneOf(s, {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON", "n", "N", "no", "No", "NO", "off", "Off", "OFF"});
}

// [-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+(?:\.[0-9_]*)?
bool IsBase60Float(std::string_view s) {
  std::size_t i = 0;
  const auto digit = [&](std::size_t k) { return k < s.size() && IsDigit(static_cast<unsigned char>(s[k])); };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (!digit(i)) return false;
  while (digit(i) || (i < s.size() && s[i] == '_')) ++i;
  int groups = 0;
  while (i < s.size() && s[i] == ':') {
    ++i;
    if (digit(i) && digit(i + 1) && s[i] <= '5') {
      i += 2;
    } else if (digit(i)) {
      ++i;
    } else {
      return false;
    }
    ++groups;
  }
  if (groups == 0) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (digit(i) || (i < s.size() && s[i] == '_')) ++i;
  }
  return i == s.size();
}

std::u32string Runes(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const core::Rune r = core::DecodeRune(s, i);
    out += r.value;
    i += r.size;
  }
  return out;
}

}  // namespace

YamlScalar ResolvePlain(std::string_view text) {
  YamlScalar r;
  r.text = std::string(text);
  const auto as_float = [&](double v) {
    r.tag = YamlTag::Float;
    r.real = v;
    return r;
  };
  if (OneOf(text, {"", "~", "null", "Null", "NULL"})) {
    r.tag = YamlTag::Null;
    return r;
  }
  if (OneOf(text, {"true", "True", "TRUE", "false", "False", "FALSE"})) {
    r.tag = YamlTag::Bool;
    r.boolean = text[0] == 't' || text[0] == 'T';
    return r;
  }
  if (OneOf(text, {".nan", ".NaN", ".NAN"})) return as_float(std::numeric_limits<double>::quiet_NaN());
  if (OneOf(text, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})) {
    return as_float(std::numeric_limits<double>::infinity());
  }
  if (OneOf(text, {"-.inf", "-.Inf", "-.INF"})) return as_float(-std::numeric_limits<double>::infinity());
  if (text == "<<") {
    r.tag = YamlTag::Merge;
    return r;
  }
  const char first = text[0];
  if (first == '.') {
    if (const auto v = ParseDecimalFloat(text)) return as_float(*v);
    return r;
  }
  if (!IsDigit(static_cast<unsigned char>(first)) && first != '+' && first != '-') return r;

  if (IsTimestamp(text)) {
    r.tag = YamlTag::Timestamp;
    return r;
  }
  std::string plain;
  for (const char c : text) {
    if (c != '_') plain += c;
  }
  if (const auto v = ParseIntAnyBase(plain)) {
    r.tag = YamlTag::Int;
    r.integer = *v;
    return r;
  }
  if (const auto v = ParseUintAnyBase(plain)) {
    r.tag = YamlTag::Int;
    r.is_unsigned = true;
    r.unsigned_integer = *v;
    return r;
  }
  if (IsYamlStyleFloat(plain)) {
    if (const auto v = ParseDecimalFloat(plain)) return as_float(*v);
  }
  return r;
}

YamlScalar ResolveNode(const YAML::Node& node) {
  if (node.IsNull()) {
    YamlScalar r;
    r.tag = YamlTag::Null;
    return r;
  }
  const std::string& tag = node.Tag();
  if (tag == "!" || tag == "tag:yaml.org,2002:str" || tag == "tag:yaml.org,2002:binary") {
    YamlScalar r;
    r.text = node.Scalar();
    return r;
  }
  return ResolvePlain(node.Scalar());
}

bool IsNullNode(const YAML::Node& node) {
  return !node.IsDefined() || node.IsNull() || (node.IsScalar() && ResolveNode(node).tag == YamlTag::Null);
}

std::string_view ShortTag(YamlTag tag) {
  switch (tag) {
    case YamlTag::Null:
      return "!!null";
    case YamlTag::Bool:
      return "!!bool";
    case YamlTag::Int:
      return "!!int";
    case YamlTag::Float:
      return "!!float";
    case YamlTag::Timestamp:
      return "!!timestamp";
    case YamlTag::Merge:
      return "!!merge";
    case YamlTag::Str:
      break;
  }
  return "!!str";
}

std::string_view ShortTag(const YAML::Node& node) {
  if (node.IsSequence()) return "!!seq";
  if (node.IsMap()) return "!!map";
  return ShortTag(ResolveNode(node).tag);
}

bool NeedsQuotes(std::string_view text) {
  return ResolvePlain(text).tag != YamlTag::Str || IsBase60Float(text) || IsOldBool(text);
}

bool YamlKeyLess(std::string_view a_text, std::string_view b_text) {
  const std::u32string a = Runes(a_text), b = Runes(b_text);
  bool digits = false;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) {
      digits = IsDigit(a[i]);
      continue;
    }
    const bool al = IsLetter(a[i]), bl = IsLetter(b[i]);
    if (al && bl) return a[i] < b[i];
    if (al || bl) return digits ? al : bl;
    // Runs of digits compare by value; a run that continues one with a
    // non-zero digit before it counts as the larger.
    std::int64_t an = 0, bn = 0;
    if (a[i] == '0' || b[i] == '0') {
      for (std::size_t j = i; j-- > 0 && IsDigit(a[j]);) {
        if (a[j] != '0') {
          an = bn = 1;
          break;
        }
      }
    }
    std::size_t ai = i, bi = i;
    for (; ai < a.size() && IsDigit(a[ai]); ++ai) an = an * 10 + static_cast<std::int64_t>(a[ai] - '0');
    for (; bi < b.size() && IsDigit(b[bi]); ++bi) bn = bn * 10 + static_cast<std::int64_t>(b[bi] - '0');
    if (an != bn) return an < bn;
    if (ai != bi) return ai < bi;
    return a[i] < b[i];
  }
  return a.size() < b.size();
}

int LineOf(const YAML::Node& node) {
  const int line = node.Mark().line;
  return line < 0 ? 1 : line + 1;
}

}  // namespace velquarin::codec
