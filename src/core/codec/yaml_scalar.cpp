/*
 * Decides what a plain YAML scalar means and which quoting styles can write a text back unchanged.
 * ResolvePlain reads a scalar's text as null, bool, int, float, timestamp or merge, or leaves it
 * as text; ResolveNode, IsNullNode and ShortTag apply it to yaml-cpp nodes. Separately, the YAML
 * 1.1 matchers, built on the Pattern cursor, flag plain texts that older readers would take for
 * something else. AllowedStyles and ResolvesToOtherThanText give the emitter what it needs to
 * choose a style. YamlKeyLess orders mapping keys so that runs of digits compare by value.
 */
#include "core/codec/yaml_scalar.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "core/utf8.hpp"

namespace velquarin::codec {
namespace {

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
// Every code point from 0x80 up counts as a letter, so non-ASCII characters sort with the letters
// in YamlKeyLess.
bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }

bool OneOf(std::string_view s, std::initializer_list<std::string_view> list) {
  for (const auto item : list) {
    if (s == item) return true;
  }
  return false;
}

// Any other character gets 99, which is at least any base up to 36, so ParseDigits rejects it.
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
    // Checks before multiplying: in base 10, v = 1844674407370955161 takes d = 5 (giving exactly
    // the maximum), but d = 6 fails because v > (max - 6) / 10 = 1844674407370955160.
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
  // A prefix counts only when at least one digit follows it. The | 0x20 also accepts 0X, 0O and
  // 0B. A lone "0", or "0" followed by digits, is octal: "017" gives 15 and "09" fails on the 9.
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
  // The negative range reaches one past kMax. Subtracting from zero in unsigned arithmetic then
  // wraps, so "-9223372036854775808" becomes INT64_MIN.
  if (negative) {
    if (*magnitude > kMax + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - *magnitude);
  }
  if (*magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(*magnitude);
}

std::optional<double> ParseDecimalFloat(std::string_view s) {
  // from_chars takes no leading '+'. Trailing text, out-of-range values and the inf and nan
  // spellings it would accept are all rejected.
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
  // Starting at zero and requiring i == 4 forces exactly four year digits. The month and day
  // ranges are checked, but not whether the day exists in that month.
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
  // A space-separated date-time never takes a zone. A T or t form must end in Z or an offset of
  // exactly six characters shaped ±hh:mm.
  if (separator == ' ') return i == s.size();
  if (i < s.size() && s[i] == 'Z') return i + 1 == s.size();
  if (i + 6 != s.size() || (s[i] != '+' && s[i] != '-') || s[i + 3] != ':') return false;
  ++i;
  const int oh = SmallNumber(s, i, 2);
  ++i;
  const int om = SmallNumber(s, i, 2);
  return oh >= 0 && om >= 0 && i == s.size();
}

// A cursor for the patterns of the YAML 1.1 resolvers.
class Pattern {
 public:
  explicit Pattern(std::string_view s) : s_(s) {}

  [[nodiscard]] bool End() const { return i_ == s_.size(); }
  // Takes one character of `set`.
  bool One(std::string_view set) {
    if (i_ == s_.size() || set.find(s_[i_]) == std::string_view::npos) return false;
    ++i_;
    return true;
  }
  // Takes `word` when it comes next.
  bool Word(std::string_view word) {
    if (!s_.substr(i_).starts_with(word)) return false;
    i_ += word.size();
    return true;
  }
  // Takes up to `max` characters of `set`; how many it took.
  std::size_t Many(std::string_view set, std::size_t max = std::string_view::npos) {
    std::size_t n = 0;
    while (n < max && One(set)) ++n;
    return n;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kDigitsOr_ = "0123456789_";
constexpr std::string_view kSign = "-+";

bool IsYaml11Bool(std::string_view s) {
  return OneOf(s, {"y",    "Y",    "yes",   "Yes",   "YES",   "n",  "N",  "no", "No",  "NO",  "true",
                   "True", "TRUE", "false", "False", "FALSE", "on", "On", "ON", "off", "Off", "OFF"});
}

bool IsYaml11Null(std::string_view s) { return OneOf(s, {"", "~", "null", "Null", "NULL"}); }

// [-+]?0b[0-1_]+ | [-+]?0[0-7_]+ | [-+]?(0|[1-9][0-9_]*) | [-+]?0x[0-9a-fA-F_]+
bool IsYaml11Int(std::string_view s) {
  Pattern p(s);
  p.One(kSign);
  // "0b" or "0x" with nothing after it is not an int. After a lone "0", only octal digits and
  // underscores may follow: "0777" matches, "09" does not.
  if (p.Word("0b")) return p.Many("01_") > 0 && p.End();
  if (p.Word("0x")) return p.Many("0123456789abcdefABCDEF_") > 0 && p.End();
  if (p.One("0")) {
    p.Many("01234567_");
    return p.End();
  }
  if (!p.One("123456789")) return false;
  p.Many(kDigitsOr_);
  return p.End();
}

// [-+]?([0-9][0-9_]*\.[0-9_]*|\.[0-9][0-9_]*)([eE][-+][0-9]+)? | [-+]?\.(inf|Inf|INF) | \.(nan|NaN|NAN)
// (with a digit, and no second "." in the fraction, as readers take it).
bool IsYaml11Float(std::string_view s) {
  if (OneOf(s, {".nan", ".NaN", ".NAN"})) return true;
  Pattern p(s);
  p.One(kSign);
  if (p.Word(".inf") || p.Word(".Inf") || p.Word(".INF")) return p.End();
  if (p.One(kDigits)) {
    p.Many(kDigitsOr_);
    if (!p.One(".")) return false;
    p.Many(kDigitsOr_);
  } else if (!p.One(".") || !p.One(kDigits)) {
    return false;
  } else {
    p.Many(kDigitsOr_);
  }
  if (p.One("eE") && (!p.One(kSign) || p.Many(kDigits) == 0)) return false;
  return p.End();
}

// Base 60, as an int or with a fraction as a float (the int form also with a
// leading zero, as the float form has it):
// [-+]?[0-9][0-9_]*(:[0-5]?[0-9])+(\.[0-9_]*)?
bool IsYaml11Sexagesimal(std::string_view s) {
  Pattern p(s);
  p.One(kSign);
  if (!p.One(kDigits)) return false;
  p.Many(kDigitsOr_);
  std::size_t groups = 0;
  for (; p.One(":"); ++groups) {
    // [0-5]?[0-9]: a second digit only after 0 to 5.
    if (p.One("012345")) {
      p.One(kDigits);
    } else if (!p.One(kDigits)) {
      return false;
    }
  }
  if (groups == 0) return false;
  if (p.One(".")) p.Many(kDigitsOr_);
  return p.End();
}

// [0-9]{4}-[0-9]{2}-[0-9]{2}, or
// [0-9]{4}-[0-9]{1,2}-[0-9]{1,2}([Tt]|[ \t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}(\.[0-9]*)?([
// \t]*(Z|[-+][0-9]{1,2}(:[0-9]{2})?))? (blanks allowed before an offset too, as in "2001-12-14 21:59:43.10 -5").
bool IsYaml11Timestamp(std::string_view s) {
  Pattern p(s);
  if (p.Many(kDigits, 4) != 4 || !p.One("-")) return false;
  const std::size_t month = p.Many(kDigits, 2);
  if (month == 0 || !p.One("-")) return false;
  const std::size_t day = p.Many(kDigits, 2);
  if (day == 0) return false;
  // A date alone must be exactly YYYY-MM-DD: "2001-12-14" is claimed but "2001-1-14" is not,
  // although the date-time form allows one-digit months and days.
  if (p.End()) return month == 2 && day == 2;
  if (!p.One("Tt") && p.Many(" \t") == 0) return false;
  if (p.Many(kDigits, 2) == 0 || !p.One(":") || p.Many(kDigits, 2) != 2 || !p.One(":") || p.Many(kDigits, 2) != 2) {
    return false;
  }
  if (p.One(".")) p.Many(kDigits);
  const std::size_t blanks = p.Many(" \t");
  if (p.One("Z")) return p.End();
  if (p.One(kSign)) {
    if (p.Many(kDigits, 2) == 0) return false;
    if (p.One(":") && p.Many(kDigits, 2) != 2) return false;
    return p.End();
  }
  // Blanks after the time are only allowed when a zone follows them.
  return blanks == 0 && p.End();
}

// The implicit types of YAML 1.1, each with the plain scalars its resolver
// claims. Many readers in use still resolve plain scalars this way, so a
// text that one of them claims is written quoted.
struct Resolver {
  std::string_view type;
  bool (*claims)(std::string_view);
};
constexpr Resolver kYaml11Resolvers[] = {
    {"bool", IsYaml11Bool},
    {"null", IsYaml11Null},
    {"int", IsYaml11Int},
    {"float", IsYaml11Float},
    {"int or float in base 60", IsYaml11Sexagesimal},
    {"merge", [](std::string_view s) { return s == "<<"; }},
    {"value", [](std::string_view s) { return s == "="; }},
    {"timestamp", IsYaml11Timestamp},
};

bool IsBlank(char32_t c) { return c == ' ' || c == '\t'; }

// Adds one code point per rune decoded from the bytes, advancing by the rune's byte size.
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

// Order matters. The fixed words come first, and then only texts starting with '.', a digit or a
// sign can become numbers or timestamps. r.text is always kept, and anything unmatched keeps r's
// default tag.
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
  // text is never empty here, because "" already returned as null.
  const char first = text[0];
  if (first == '.') {
    if (const auto v = ParseDecimalFloat(text)) return as_float(*v);
    return r;
  }
  if (!IsDigit(static_cast<unsigned char>(first)) && first != '+' && first != '-') return r;

  // Timestamps are tested before numbers, so "2006-1-2" gets a timestamp tag rather than an
  // attempt at integer parsing.
  if (IsTimestamp(text)) {
    r.tag = YamlTag::Timestamp;
    return r;
  }
  // Underscores are dropped before any numeric parse: "1_000" becomes 1000, and "0x1_F" becomes
  // 31.
  std::string plain;
  for (const char c : text) {
    if (c != '_') plain += c;
  }
  if (const auto v = ParseIntAnyBase(plain)) {
    r.tag = YamlTag::Int;
    r.integer = *v;
    return r;
  }
  // Values above INT64_MAX fall through to the unsigned form: "18446744073709551615" resolves as
  // an unsigned int. "-18446744073709551615" fails both integer parses and ends up as the float
  // -1.8446744073709552e19.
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

// The non-specific "!" tag and the str and binary tags keep the scalar as text with no resolution.
// Any other tag goes through ResolvePlain, so an unknown tag does not stop "5" from reading as an
// int.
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

// Covers a node that is not defined, a node yaml-cpp marks as null, and a scalar that resolves to
// null, such as "~". A scalar tagged as text stays text and is not null.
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
  // Str, and any tag without its own case, is written as "!!str".
  return "!!str";
}

std::string_view ShortTag(const YAML::Node& node) {
  if (node.IsSequence()) return "!!seq";
  if (node.IsMap()) return "!!map";
  return ShortTag(ResolveNode(node).tag);
}

ScalarStyles AllowedStyles(std::string_view text) {
  std::u32string s;
  bool special = false;
  for (std::size_t i = 0; i < text.size();) {
    const core::Rune r = core::DecodeRune(text, i);
    // Bytes that are not valid UTF-8 mark the text as special, which rules out every style except
    // double quotes.
    special = special || r.invalid();
    s += r.value;
    i += r.size;
  }
  // A leading "---" or "..." could be read as a document marker, so it counts as an indicator.
  bool indicators =
      s.size() >= 3 && ((s[0] == '-' && s[1] == '-' && s[2] == '-') || (s[0] == '.' && s[1] == '.' && s[2] == '.'));
  bool breaks = false, other_breaks = false;
  bool leading_space = false, leading_break = false, trailing_space = false, trailing_break = false;
  bool space_then_break = false, break_then_space = false;
  bool previous_space = false, previous_break = false, preceded_by_blank = true;
  const std::u32string_view first_indicators = U"#,[]{}&*!|>'\"%@`";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    const bool last = i + 1 == s.size();
    // The end of the text counts as a following blank. So "a:" and "- " both contain indicators,
    // while "a:b" and "-1" do not.
    const bool followed_by_blank = last || IsBlank(s[i + 1]) || IsYamlBreak(s[i + 1]);
    if (i == 0) {
      if (first_indicators.find(c) != std::u32string_view::npos) indicators = true;
      if ((c == '?' || c == ':' || c == '-') && followed_by_blank) indicators = true;
    } else {
      if (c == ':' && followed_by_blank) indicators = true;
      // preceded_by_blank starts out true, but index 0 takes the other branch, so this test only
      // looks at '#' after a space, tab or break, as in "a #b".
      if (c == '#' && preceded_by_blank) indicators = true;
    }
    if (!IsYamlPrintable(c)) special = true;
    if (IsYamlBreak(c)) {
      breaks = true;
      if (c != '\n') other_breaks = true;
    }
    if (c == ' ') {
      leading_space = leading_space || i == 0;
      trailing_space = trailing_space || last;
      break_then_space = break_then_space || previous_break;
      previous_space = true;
      previous_break = false;
    } else if (IsYamlBreak(c)) {
      leading_break = leading_break || i == 0;
      trailing_break = trailing_break || last;
      space_then_break = space_then_break || previous_space;
      previous_break = true;
      previous_space = false;
    } else {
      previous_space = previous_break = false;
    }
    preceded_by_blank = IsBlank(c) || IsYamlBreak(c);
  }
  ScalarStyles styles;
  // Plain needs none of the flags: " a", "a: b" and "a\nb" all fail. Single quotes still allow "a:
  // b" but allow no line breaks at all.
  styles.plain = !(leading_space || leading_break || trailing_space || trailing_break || break_then_space ||
                   space_then_break || special || breaks || indicators);
  styles.single_quoted = !(break_then_space || space_then_break || special || breaks);
  // Literal blocks only for texts whose lines all start at the block's indentation.
  styles.literal = !(trailing_space || space_then_break || special || other_breaks || leading_space || leading_break);
  return styles;
}

// Quotes a text either when it resolves to something other than text here, such as "1.5", or when
// a YAML 1.1 resolver claims it, such as "yes", "on" or "1:30", which resolve to text here.
bool ResolvesToOtherThanText(std::string_view text) {
  if (ResolvePlain(text).tag != YamlTag::Str) return true;
  return std::ranges::any_of(kYaml11Resolvers, [&](const Resolver& r) { return r.claims(text); });
}

bool NeedsQuotes(std::string_view text) { return !AllowedStyles(text).plain || ResolvesToOtherThanText(text); }

namespace {

// Runs of digits by value, at any length: fewer significant digits first,
// then digit by digit; of equal values the run with fewer leading zeros
// first. Negative, zero or positive.
int CompareDigitRuns(std::u32string_view a, std::u32string_view b) {
  // Leading zeros are removed before comparing. A run of only zeros keeps no significant digits,
  // so "00" and "0" equal each other in value.
  const auto significant = [](std::u32string_view run) {
    const std::size_t first = run.find_first_not_of(U'0');
    return first == std::u32string_view::npos ? std::u32string_view() : run.substr(first);
  };
  const std::u32string_view a_value = significant(a), b_value = significant(b);
  if (a_value.size() != b_value.size()) return a_value.size() < b_value.size() ? -1 : 1;
  if (const int digits = a_value.compare(b_value); digits != 0) return digits;
  // For equal values, the shorter run comes first: "7" before "007". By digit count, "9" comes
  // before "10".
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

// Compares code point by code point. Letters compare by code point, so 'B' sorts before 'a'. When
// one text is a prefix of the other, the shorter text comes first.
bool YamlKeyLess(std::string_view a_text, std::string_view b_text) {
  const std::u32string a = Runes(a_text), b = Runes(b_text);
  bool digits = false;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) {
      // digits records only whether the last shared character was a digit.
      digits = IsDigit(a[i]);
      continue;
    }
    const bool al = IsLetter(a[i]), bl = IsLetter(b[i]);
    if (al && bl) return a[i] < b[i];
    // A letter and a non-letter: after a shared digit the letter comes first ("a1b" before "a1_"),
    // otherwise the non-letter does ("a_" before "ab").
    if (al || bl) return digits ? al : bl;
    // The runs of digits the two differ in compare by value.
    std::size_t start = i;
    while (start > 0 && IsDigit(a[start - 1])) --start;
    std::size_t a_end = i, b_end = i;
    while (a_end < a.size() && IsDigit(a[a_end])) ++a_end;
    while (b_end < b.size() && IsDigit(b[b_end])) ++b_end;
    const int runs = CompareDigitRuns(std::u32string_view(a).substr(start, a_end - start),
                                      std::u32string_view(b).substr(start, b_end - start));
    if (runs != 0) return runs < 0;
    // Only reached when neither differing character is a digit, so both runs are empty and the
    // code points decide.
    return a[i] < b[i];
  }
  return a.size() < b.size();
}

int LineOf(const YAML::Node& node) {
  const int line = node.Mark().line;
  return line < 0 ? 1 : line + 1;
}

}  // namespace velquarin::codec
