#include "core/numbers.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>
#include <utility>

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

// The shortest digits in plain notation: "1.2345e+19" -> "12345000000000000000",
// "1.5e-05" -> "0.000015". (to_chars' own fixed form writes a number at or
// above 2^53 with the exact digits of its binary value instead.)
std::string Plain(const std::string& scientific) {
  const auto e = scientific.find('e');
  const std::size_t sign = scientific[0] == '-' ? 1 : 0;
  std::string digits = scientific.substr(sign, e - sign);
  if (digits.size() > 1) digits.erase(1, 1);  // the point after the first digit
  const int exp = ExponentOf(scientific);
  std::string out = scientific.substr(0, sign);
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  } else if (static_cast<std::size_t>(exp) + 1 >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(exp) + 1 - digits.size(), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(exp) + 1);
    out += '.';
    out.append(digits, static_cast<std::size_t>(exp) + 1);
  }
  return out;
}

}  // namespace

std::string FormatFloatJSON(double x) {
  const double abs = std::fabs(x);
  std::string scientific = ToChars(x, std::chars_format::scientific);
  if (abs != 0 && (abs < 1e-6 || abs >= 1e21)) return TrimExponentZeros(std::move(scientific));
  return Plain(scientific);
}

std::string FormatFloatG(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";
  std::string scientific = ToChars(x, std::chars_format::scientific);
  const int exp = ExponentOf(scientific);
  if (exp < -4 || exp >= 6) return scientific;  // to_chars writes two exponent digits at least
  return Plain(scientific);
}

std::string FormatFloatYAML(double x) {
  if (std::isnan(x)) return ".nan";
  if (std::isinf(x)) return x > 0 ? ".inf" : "-.inf";
  return FormatFloatG(x);
}

}  // namespace velquarin::core
