#include "util/metric.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

namespace velquarin::util {

std::string MetricPrefix(double value) {
  static constexpr std::array<std::string_view, 6> kPrefixes{" ", "K", "M", "G", "T", "P"};
  std::size_t prefix = 0;
  while (value > 1024 && prefix + 1 < kPrefixes.size()) {
    value *= 1.0 / 1024;
    ++prefix;
  }
  // Written as printf's Go counterpart writes the values it has no digits for.
  std::string number;
  if (std::isnan(value)) {
    number = "NaN";
  } else if (std::isinf(value)) {
    number = value > 0 ? "+Inf" : "-Inf";
  } else {
    number = fmt::format("{:.1f}", value);
  }
  return fmt::format("{:>5} {}", number, kPrefixes[prefix]);
}

}  // namespace velquarin::util
