#include "core/numbers.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace velquarin::core {
namespace {

std::string ToChars(double x, std::chars_format format) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, format);
  if (ec != std::errc{}) return {};  // 64 bytes hold every shortest form
  return std::string(buf, end);
}

// Decimal exponent of the shortest scientific form ("1.5e+07" -> 7).
int ExponentOf(const std::string& scientific) {
  const auto e = scientific.find('e');
  int exp = 0;
  const char* first = scientific.data() + e + 1;
  if (*first == '+') ++first;
  std::from_chars(first, scientific.data() + scientific.size(), exp);
  return exp;
}

// "1e-07" -> "1e-7": the JSON form keeps only the digits the exponent needs.
std::string TrimExponentZeros(std::string s) {
  const auto e = s.find('e');
  std::size_t digits = e + 2;  // after the sign
  while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
  return s;
}

}  // namespace

std::string FormatFloatJSON(double x) {
  const double abs = std::fabs(x);
  if (abs != 0 && (abs < 1e-6 || abs >= 1e21)) {
    return TrimExponentZeros(ToChars(x, std::chars_format::scientific));
  }
  return ToChars(x, std::chars_format::fixed);
}

std::string FormatFloatG(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";
  if (x == 0) return std::signbit(x) ? "-0" : "0";
  std::string scientific = ToChars(x, std::chars_format::scientific);
  const int exp = ExponentOf(scientific);
  if (exp < -4 || exp >= 6) return scientific;  // to_chars writes two exponent digits at least
  return ToChars(x, std::chars_format::fixed);
}

std::string FormatFloatYAML(double x) {
  if (std::isnan(x)) return ".nan";
  if (std::isinf(x)) return x > 0 ? ".inf" : "-.inf";
  return FormatFloatG(x);
}

}  // namespace velquarin::core
