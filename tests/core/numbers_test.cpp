/*
 * Checks the float formatters. FormatFloatJSON writes plain decimals from 1e-6 up to below 1e21
 * and an exponent outside that range. FormatFloatG and FormatFloatYAML write plain digits only for
 * decimal exponents from -4 to 5, and otherwise an exponent of at least two digits. All three use
 * the shortest digits that read back, and the random test counts those digits against
 * std::to_chars.
 */
#include "core/numbers.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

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
      {0x1p53, "9007199254740992", "9.007199254740992e+15"},
      {0x1p53 + 2, "9007199254740994", "9.007199254740994e+15"},
      // Beyond 2^53 the shortest digits are padded with zeros, not written
      // with the exact binary value (12345678901234567168).
      {1.2345678901234567e19, "12345678901234567000", "1.2345678901234567e+19"},
      {-1.2345678901234567e19, "-12345678901234567000", "-1.2345678901234567e+19"},
      {0x1p64, "18446744073709552000", "1.8446744073709552e+19"},
      {9.999999999999999e20, "999999999999999900000", "9.999999999999999e+20"},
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
  // Each message is the expected text, so a failing case names itself.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloatJSON(c.value), c.json) << c.json;
    EXPECT_EQ(FormatFloatG(c.value), c.g) << c.g;
    EXPECT_EQ(FormatFloatYAML(c.value), c.g) << c.g;
  }
}

TEST(NumbersTest, SpecialValuesHaveTextFormsOutsideJson) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // JSON has no spelling for these, so only the G and YAML forms are checked, each with its own
  // spelling.
  EXPECT_EQ(FormatFloatG(nan), "NaN");
  EXPECT_EQ(FormatFloatG(inf), "+Inf");
  EXPECT_EQ(FormatFloatG(-inf), "-Inf");
  EXPECT_EQ(FormatFloatYAML(nan), ".nan");
  EXPECT_EQ(FormatFloatYAML(inf), ".inf");
  EXPECT_EQ(FormatFloatYAML(-inf), "-.inf");
}

TEST(NumbersTest, ShortestFormsReadBackExactly) {
  // Values on both sides of the JSON switches to an exponent; 9007199254740993.0 is not a double,
  // so it stands for the neighbour the compiler rounds it to.
  const double values[] = {0.1,  2.0 / 3, 1e-7 / 3, 123.456e30, 9007199254740993.0, 1.0 / 1024, 12345678901234567890.0,
                           3e20, 7e-6 / 3};
  for (const double v : values) {
    EXPECT_EQ(std::stod(FormatFloatJSON(v)), v);
    EXPECT_EQ(std::stod(FormatFloatG(v)), v);
  }
}

// Random doubles of every magnitude: each form reads back, and the JSON form
// has no more significant digits than the shortest scientific form.
TEST(NumbersTest, RandomFloatsReadBackInTheirShortestDigits) {
  // A fixed seed checks the same 20000 values on every run.
  std::mt19937_64 random(40);
  for (int i = 0; i < 20000; ++i) {
    // Every other one between 2^-30 and 2^75, where the plain forms are.
    const auto bits = random();
    // bits % 2046 gives 0..2045, so even steps span exponents -1022..1023, the whole normal range;
    // odd steps take bits % 106 less 30.
    const int exponent = i % 2 == 0 ? static_cast<int>(bits % 2046) - 1022 : static_cast<int>(bits % 106) - 30;
    // The top 52 random bits fill the fraction, keeping the mantissa in [1, 2) and v a normal
    // double.
    const double mantissa = 1 + static_cast<double>(random() >> 12) * 0x1p-52;
    // i % 4 < 2 gives two positive values, then two negative ones, so each sign meets both
    // exponent ranges.
    const double v = std::ldexp(i % 4 < 2 ? mantissa : -mantissa, exponent);
    const std::string json = FormatFloatJSON(v);
    ASSERT_EQ(std::strtod(json.c_str(), nullptr), v) << json;
    ASSERT_EQ(std::strtod(FormatFloatG(v).c_str(), nullptr), v) << FormatFloatG(v);
    char scientific[64];
    // With no precision given, std::to_chars writes the shortest digits that read back, which
    // gives the reference count.
    const auto end = std::to_chars(scientific, scientific + sizeof scientific, v, std::chars_format::scientific).ptr;
    // Counts digits from the first to the last nonzero digit before any exponent, so the zeros in
    // "0.00001" or the padding in "12345678901234567000" do not count; "-1.5e-07" gives 2.
    const auto significant = [](std::string_view text) {
      text = text.substr(0, text.find('e'));
      const auto first = text.find_first_of("123456789");
      const auto last = text.find_last_of("123456789");
      return first == std::string_view::npos ? 0
                                             : std::count_if(text.begin() + first, text.begin() + last + 1, ::isdigit);
    };
    // Equal counts mean the JSON form neither adds nonzero digits nor drops any.
    ASSERT_EQ(significant(json), significant(std::string_view(scientific, end))) << json;
  }
}

}  // namespace
}  // namespace velquarin::core
