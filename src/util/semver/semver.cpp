/*
 * Validates, splits and orders "v"-prefixed semantic versions. Every public call first runs Parse,
 * which walks the text left to right with the Take helpers; each consumes its part from a shared
 * view and fails on the first bad character. The result holds views into the caller's text, so it
 * is used only while that text lives.
 */
#include "util/semver/semver.hpp"

#include <optional>

namespace velquarin::util::semver {
namespace {

// Views into the parsed text; prerelease keeps its leading "-" and is empty when there is none.
struct Parsed {
  std::string_view major, minor, patch, prerelease;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }
bool IsNumber(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!IsDigit(c)) return false;
  }
  return true;
}
// A numeric identifier with a leading zero.
bool IsBadNumber(std::string_view s) { return IsNumber(s) && s.size() > 1 && s[0] == '0'; }

// Digits without a leading zero; advances v past them.
std::optional<std::string_view> TakeNumber(std::string_view& v) {
  if (v.empty() || !IsDigit(v[0])) return std::nullopt;
  std::size_t i = 1;
  while (i < v.size() && IsDigit(v[i])) ++i;
  // A multi-digit run starting with 0 is rejected, so "v01" is invalid while "v0" is fine.
  if (v[0] == '0' && i != 1) return std::nullopt;
  std::string_view number = v.substr(0, i);
  v.remove_prefix(i);
  return number;
}

// Dot-separated identifiers after the lead character ("-" or "+"); numbers
// checked for leading zeros only in a prerelease.
std::optional<std::string_view> TakeIdentifiers(std::string_view& v, char lead, bool checkNumbers) {
  if (v.empty() || v[0] != lead) return std::nullopt;
  std::size_t i = 1;
  std::size_t start = 1;
  // In a prerelease a "+" ends the part and leaves the build for the next call; in a build every
  // remaining character is checked.
  while (i < v.size() && !(lead == '-' && v[i] == '+')) {
    if (!IsIdentChar(v[i]) && v[i] != '.') return std::nullopt;
    if (v[i] == '.') {
      // An empty identifier (two dots, or a dot right after the lead) fails, as does a number such
      // as "01" in a prerelease.
      if (start == i || (checkNumbers && IsBadNumber(v.substr(start, i - start)))) return std::nullopt;
      start = i + 1;
    }
    ++i;
  }
  if (start == i || (checkNumbers && IsBadNumber(v.substr(start, i - start)))) return std::nullopt;
  std::string_view part = v.substr(0, i);
  v.remove_prefix(i);
  return part;
}

std::optional<Parsed> Parse(std::string_view v) {
  if (v.empty() || v[0] != 'v') return std::nullopt;
  v.remove_prefix(1);
  Parsed p{.major = {}, .minor = "0", .patch = "0", .prerelease = {}};
  auto major = TakeNumber(v);
  if (!major) return std::nullopt;
  p.major = *major;
  // Short forms stop here with minor and patch left at "0"; a prerelease or build is accepted only
  // after all three numbers, so "v1-pre" is invalid.
  if (v.empty()) return p;
  if (v[0] != '.') return std::nullopt;
  v.remove_prefix(1);
  auto minor = TakeNumber(v);
  if (!minor) return std::nullopt;
  p.minor = *minor;
  if (v.empty()) return p;
  if (v[0] != '.') return std::nullopt;
  v.remove_prefix(1);
  auto patch = TakeNumber(v);
  if (!patch) return std::nullopt;
  p.patch = *patch;
  if (!v.empty() && v[0] == '-') {
    auto pre = TakeIdentifiers(v, '-', true);
    if (!pre) return std::nullopt;
    p.prerelease = *pre;
  }
  if (!v.empty() && v[0] == '+') {
    if (!TakeIdentifiers(v, '+', false)) return std::nullopt;
  }
  // Anything left after the optional parts, such as a fourth number, makes the version invalid.
  if (!v.empty()) return std::nullopt;
  return p;
}

int CompareNumbers(std::string_view x, std::string_view y) {
  if (x == y) return 0;
  // Numbers carry no leading zeros, so the longer one is larger: "9" against "10" gives -1; equal
  // lengths compare as digit strings.
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return x < y ? -1 : 1;
}

// Splits off the next identifier of a prerelease whose separator has been skipped.
std::string_view NextIdentifier(std::string_view& x) {
  std::size_t i = 0;
  while (i < x.size() && x[i] != '.') ++i;
  std::string_view ident = x.substr(0, i);
  x.remove_prefix(i);
  return ident;
}

int ComparePrerelease(std::string_view x, std::string_view y) {
  if (x == y) return 0;
  // A version without a prerelease ranks above one with it.
  if (x.empty()) return 1;
  if (y.empty()) return -1;
  while (!x.empty() && !y.empty()) {
    // Drops the "-" before the first identifier and the "." before each later one.
    x.remove_prefix(1);
    y.remove_prefix(1);
    std::string_view dx = NextIdentifier(x);
    std::string_view dy = NextIdentifier(y);
    if (dx == dy) continue;
    const bool nx = IsNumber(dx);
    const bool ny = IsNumber(dy);
    // Numeric identifiers rank below alphanumeric ones, so "-1" is lower than "-alpha".
    if (nx != ny) return nx ? -1 : 1;
    if (nx && dx.size() != dy.size()) return dx.size() < dy.size() ? -1 : 1;
    return dx < dy ? -1 : 1;
  }
  // All shared identifiers were equal, so the side that ran out first is lower, as "-alpha"
  // against "-alpha.1".
  return x.empty() ? -1 : 1;
}

}  // namespace

bool IsValid(std::string_view v) { return Parse(v).has_value(); }

std::string Major(std::string_view v) {
  auto p = Parse(v);
  if (!p) return "";
  return "v" + std::string(p->major);
}

std::string Prerelease(std::string_view v) {
  auto p = Parse(v);
  if (!p) return "";
  return std::string(p->prerelease);
}

int Compare(std::string_view v, std::string_view w) {
  auto pv = Parse(v);
  auto pw = Parse(w);
  if (!pv && !pw) return 0;
  if (!pv) return -1;
  if (!pw) return 1;
  if (int c = CompareNumbers(pv->major, pw->major); c != 0) return c;
  if (int c = CompareNumbers(pv->minor, pw->minor); c != 0) return c;
  if (int c = CompareNumbers(pv->patch, pw->patch); c != 0) return c;
  return ComparePrerelease(pv->prerelease, pw->prerelease);
}

}  // namespace velquarin::util::semver
