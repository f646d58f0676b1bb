/*
 * Checks MetricPrefix's fixed-width output: a number with one decimal, a space, then a prefix
 * letter or a blank.
 */
#include "util/metric.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace velquarin::util {
namespace {

TEST(MetricPrefix, TakesTheNextPrefixOnlyPast1024) {
  struct Case {
    double value;
    std::string text;
  };
  const double p = std::pow(1024.0, 5);
  for (const Case& c : std::vector<Case>{
           {1536, "  1.5 K"},
           {500, "500.0  "},
           {1024, "1024.0  "},
           {1025, "  1.0 K"},
           {0, "  0.0  "},
           {0.05, "  0.1  "},
           {-4096, "-4096.0  "},
           {3.5 * 1024 * 1024, "  3.5 M"},
           {2 * 1024.0 * 1024 * 1024 * 1024, "  2.0 T"},
           {p * 2048, "2048.0 P"},  // no prefix beyond P
           {std::numeric_limits<double>::quiet_NaN(), "  NaN  "},
           {std::numeric_limits<double>::infinity(), " +Inf P"},
       }) {
    EXPECT_EQ(MetricPrefix(c.value), c.text) << c.value;
  }
}

}  // namespace
}  // namespace velquarin::util
