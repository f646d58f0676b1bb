/*
 * Parses integers and booleans. ParseUnsigned does the digit work and reports success, bad syntax
 * or overflow through Failure rather than an error. ParseSigned strips a sign, reuses
 * ParseUnsigned and then checks the signed range. The public functions turn a failure into a
 * NumError that names the function and quotes the caller's full text.
 */
#include "util/strconv.hpp"

#include <limits>
#include <string>

#include "core/gotext.hpp"

namespace velquarin::util {
namespace {

constexpr std::string_view kInvalidSyntax = "invalid syntax";
constexpr std::string_view kOutOfRange = "value out of range";

core::Error NumError(std::string_view fn, std::string_view num, std::string_view reason) {
  return core::Error(fmt::format("strconv.{}: parsing {}: {}", fn, core::Quote(num), reason));
}

// Setting bit 0x20 lowercases an ASCII capital; only capitals and lowercase letters land in a to
// z, so range checks on the result see letters alone.
char Lower(char c) { return static_cast<char>(c | ('x' - 'X')); }

// Underscores may only separate digits (a base prefix counts as a digit).
bool UnderscoreOK(std::string_view s) {
  // saw records the last thing met: '^' the start, '0' a digit, '_' an underscore, '!' anything
  // else; "_1", "1__0" and "1_" all fail.
  char saw = '^';
  std::size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    i = 2;
    // The prefix counts as a digit, so "0x_1f" is accepted.
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && Lower(c) >= 'a' && Lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

enum class Failure { kNone, kSyntax, kRange };

struct Unsigned {
  std::uint64_t value = 0;
  Failure failure = Failure::kNone;
};

Unsigned ParseUnsigned(std::string_view s, int base, int bitSize) {
  if (s.empty()) return {0, Failure::kSyntax};
  const std::string_view whole = s;
  const bool base0 = base == 0;
  // A lone leading "0" means octal, so "017" is 15; "0x" alone is too short for a prefix and falls
  // to octal, where "x" is a syntax error.
  if (base0) {
    base = 10;
    if (s[0] == '0') {
      if (s.size() >= 3 && Lower(s[1]) == 'b') {
        base = 2;
        s.remove_prefix(2);
      } else if (s.size() >= 3 && Lower(s[1]) == 'o') {
        base = 8;
        s.remove_prefix(2);
      } else if (s.size() >= 3 && Lower(s[1]) == 'x') {
        base = 16;
        s.remove_prefix(2);
      } else {
        base = 8;
        s.remove_prefix(1);
      }
    }
  } else if (base < 2 || base > 36) {
    return {0, Failure::kSyntax};
  }
  if (bitSize <= 0 || bitSize > 64) bitSize = 64;
  const std::uint64_t maxVal =
      bitSize == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bitSize) - 1;
  // cutoff is the smallest value whose product with base would overflow 64 bits; for base 10 that
  // is 1844674407370955162.
  const std::uint64_t cutoff = std::numeric_limits<std::uint64_t>::max() / static_cast<std::uint64_t>(base) + 1;
  bool underscores = false;
  std::uint64_t n = 0;
  for (char c : s) {
    int d = 0;
    // Underscores are skipped only under base 0, and the whole text is checked with UnderscoreOK
    // after the digits are read.
    if (c == '_' && base0) {
      underscores = true;
      continue;
    }
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (Lower(c) >= 'a' && Lower(c) <= 'z') {
      d = Lower(c) - 'a' + 10;
    } else {
      return {0, Failure::kSyntax};
    }
    if (d >= base) return {0, Failure::kSyntax};
    if (n >= cutoff) return {maxVal, Failure::kRange};
    n *= static_cast<std::uint64_t>(base);
    const std::uint64_t n1 = n + static_cast<std::uint64_t>(d);
    // n1 < n catches a wrapped sum, n1 > maxVal a value past bitSize; either ends the scan with
    // kRange and maxVal.
    if (n1 < n || n1 > maxVal) return {maxVal, Failure::kRange};
    n = n1;
  }
  if (underscores && !UnderscoreOK(whole)) return {0, Failure::kSyntax};
  return {n, Failure::kNone};
}

core::Result<std::int64_t> ParseSigned(std::string_view fn, std::string_view s, int base, int bitSize) {
  if (s.empty()) return std::unexpected(NumError(fn, s, kInvalidSyntax));
  const std::string_view whole = s;
  bool negative = false;
  if (s[0] == '+') {
    s.remove_prefix(1);
  } else if (s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  const Unsigned un = ParseUnsigned(s, base, bitSize);
  if (un.failure == Failure::kSyntax) return std::unexpected(NumError(fn, whole, kInvalidSyntax));
  if (bitSize <= 0 || bitSize > 64) bitSize = 64;
  // cutoff is 2^(bitSize-1): with bitSize 8, "127" and "-128" fit while "128" and "-129" are out
  // of range.
  const std::uint64_t cutoff = std::uint64_t{1} << (bitSize - 1);
  if (un.failure == Failure::kRange || (!negative && un.value >= cutoff) || (negative && un.value > cutoff)) {
    return std::unexpected(NumError(fn, whole, kOutOfRange));
  }
  // Negating in unsigned arithmetic lets -2^63 through, whose magnitude has no positive int64.
  if (negative) return static_cast<std::int64_t>(0 - un.value);
  return static_cast<std::int64_t>(un.value);
}

}  // namespace

core::Result<std::int64_t> ParseInt(std::string_view s, int base, int bitSize) {
  return ParseSigned("ParseInt", s, base, bitSize);
}

core::Result<std::int64_t> Atoi(std::string_view s) { return ParseSigned("Atoi", s, 10, 64); }

core::Result<std::uint64_t> ParseUint(std::string_view s, int base, int bitSize) {
  const Unsigned un = ParseUnsigned(s, base, bitSize);
  switch (un.failure) {
    case Failure::kNone:
      return un.value;
    case Failure::kSyntax:
      return std::unexpected(NumError("ParseUint", s, kInvalidSyntax));
    case Failure::kRange:
      break;
  }
  return std::unexpected(NumError("ParseUint", s, kOutOfRange));
}

core::Result<bool> ParseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return std::unexpected(NumError("ParseBool", s, kInvalidSyntax));
}

}  // namespace velquarin::util
