#include "core/numbers.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace velquarin::core {
namespace {

struct FloatCase {
  double value;
  const char* json;
  const char* g;
};

TEST(NumbersTest, FloatsTakeTheirJsonAndShortestForms) {
  const FloatCase cases[] = {
      {0, "0", "0"},
      {-0.0, "-0", "-0"},
      {1, "1", "1"},
      {-0.5, "-0.5", "-0.5"},
      {100, "100", "100"},
      {123456, "123456", "123456"},
      {1e6, "1000000", "1e+06"},
      {1234567, "1234567", "1.234567e+06"},
      {1e20, "100000000000000000000", "1e+20"},
      {1e21, "1e+21", "1e+21"},
      {-1.5e21, "-1.5e+21", "-1.5e+21"},
      {1e-4, "0.0001", "0.0001"},
      {1e-5, "0.00001", "1e-05"},
      {1e-6, "0.000001", "1e-06"},
      {1e-7, "1e-7", "1e-07"},
      {1.5e-7, "1.5e-7", "1.5e-07"},
      {1e-100, "1e-100", "1e-100"},
      {123456789.125, "123456789.125", "1.23456789125e+08"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
      {5e-324, "5e-324", "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308", "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloatJSON(c.value), c.json) << c.json;
    EXPECT_EQ(FormatFloatG(c.value), c.g) << c.g;
    EXPECT_EQ(FormatFloatYAML(c.value), c.g) << c.g;
  }
}

TEST(NumbersTest, SpecialValuesHaveTextFormsOutsideJson) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(FormatFloatG(nan), "NaN");
  EXPECT_EQ(FormatFloatG(inf), "+Inf");
  EXPECT_EQ(FormatFloatG(-inf), "-Inf");
  EXPECT_EQ(FormatFloatYAML(nan), ".nan");
  EXPECT_EQ(FormatFloatYAML(inf), ".inf");
  EXPECT_EQ(FormatFloatYAML(-inf), "-.inf");
}

TEST(NumbersTest, ShortestFormsReadBackExactly) {
  const double values[] = {0.1, 2.0 / 3, 1e-7 / 3, 123.456e30, 9007199254740993.0, 1.0 / 1024};
  for (const double v : values) {
    EXPECT_EQ(std::stod(FormatFloatJSON(v)), v);
    EXPECT_EQ(std::stod(FormatFloatG(v)), v);
  }
}

}  // namespace
}  // namespace velquarin::core
