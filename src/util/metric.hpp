#pragma once

#include <string>

namespace velquarin::util {

// The number in steps of 1024 with a unit prefix (" ", K, M, G, T, P), as
// "%5.1f %s": 1536 gives "  1.5 K"; 1024 itself keeps the blank prefix.
[[nodiscard]] std::string MetricPrefix(double value);

}  // namespace velquarin::util
