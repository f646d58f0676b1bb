/*
 * Checks the integer and boolean parsers against the spellings they accept and the exact texts of
 * their errors. With base 0, ParseInt takes a sign, a 0x, 0o or 0b prefix, a bare leading zero as
 * octal, and single underscores between digits, and it covers the full signed 64-bit range.
 * ParseUint refuses any sign and keeps to the bit size it is given. Every refusal is written as
 * the function name, the quoted input, and then either invalid syntax or value out of range, and
 * Atoi reports under its own name.
 */
#include "util/strconv.hpp"

#include <gtest/gtest.h>

namespace velquarin::util {
namespace {

// With base 0 and bit size 64 the prefix picks the base, so "017" is octal 15, and "0x_1f" allows
// an underscore right after the prefix. The last two cases are the exact int64 bounds.
TEST(ParseInt, AcceptsGoForms) {
  struct Case {
    std::string text;
    std::int64_t want;
  };
  for (const Case& c : std::vector<Case>{{"0", 0},
                                         {"-12", -12},
                                         {"+7", 7},
                                         {"0x1F", 31},
                                         {"0o17", 15},
                                         {"017", 15},
                                         {"0b101", 5},
                                         {"1_000", 1000},
                                         {"0x_1f", 31},
                                         {"9223372036854775807", INT64_MAX},
                                         {"-9223372036854775808", INT64_MIN}}) {
    auto parsed = ParseInt(c.text, 0, 64);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message();
    EXPECT_EQ(*parsed, c.want) << c.text;
  }
}

// "09" fails because its leading zero makes it octal and 9 is no octal digit. Underscores must
// stand singly between digits, so doubled, leading and trailing ones are syntax errors. One past
// either int64 bound is a range error, not a syntax error.
TEST(ParseInt, RejectsWithStrconvTexts) {
  struct Case {
    std::string text;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"", "strconv.ParseInt: parsing \"\": invalid syntax"},
           {"abc", "strconv.ParseInt: parsing \"abc\": invalid syntax"},
           {"-", "strconv.ParseInt: parsing \"-\": invalid syntax"},
           {"1.5", "strconv.ParseInt: parsing \"1.5\": invalid syntax"},
           {"09", "strconv.ParseInt: parsing \"09\": invalid syntax"},
           {"1__0", "strconv.ParseInt: parsing \"1__0\": invalid syntax"},
           {"_1", "strconv.ParseInt: parsing \"_1\": invalid syntax"},
           {"1_", "strconv.ParseInt: parsing \"1_\": invalid syntax"},
           {"9223372036854775808", "strconv.ParseInt: parsing \"9223372036854775808\": value out of range"},
           {"-9223372036854775809", "strconv.ParseInt: parsing \"-9223372036854775809\": value out of range"},
       }) {
    auto parsed = ParseInt(c.text, 0, 64);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message);
  }
  // Underscores only with a base taken from the text.
  EXPECT_FALSE(ParseInt("1_000", 10, 64));
  // Atoi puts its own name in the message, not ParseInt's.
  EXPECT_EQ(Atoi("x").error().message(), "strconv.Atoi: parsing \"x\": invalid syntax");
  EXPECT_EQ(*Atoi("-50"), -50);
}

// The bit size bounds the range, so 256 is out of range for 8 bits even though it fits in 64. A
// leading sign, plus as well as minus, is a syntax error rather than a range error.
TEST(ParseUint, RejectsSignsAndOverflow) {
  EXPECT_EQ(*ParseUint("18446744073709551615", 0, 64), UINT64_MAX);
  EXPECT_EQ(ParseUint("18446744073709551616", 0, 64).error().message(),
            "strconv.ParseUint: parsing \"18446744073709551616\": value out of range");
  EXPECT_EQ(ParseUint("-1", 0, 64).error().message(), "strconv.ParseUint: parsing \"-1\": invalid syntax");
  EXPECT_EQ(ParseUint("+1", 0, 64).error().message(), "strconv.ParseUint: parsing \"+1\": invalid syntax");
  EXPECT_EQ(ParseUint("256", 10, 8).error().message(), "strconv.ParseUint: parsing \"256\": value out of range");
}

// Only these six spellings per value are accepted, matched case by case as whole strings. Mixed
// case such as tRUE, a leading blank, the empty string and other words all fail with the input
// quoted in the message.
TEST(ParseBool, AcceptsOnlyTheKnownSpellings) {
  for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"}) EXPECT_TRUE(*ParseBool(yes)) << yes;
  for (const char* no : {"0", "f", "F", "FALSE", "false", "False"}) EXPECT_FALSE(*ParseBool(no)) << no;
  for (const char* bad : {"", "yes", "tRUE", " true"}) {
    ASSERT_FALSE(ParseBool(bad)) << bad;
    EXPECT_EQ(ParseBool(bad).error().message(),
              "strconv.ParseBool: parsing \"" + std::string(bad) + "\": invalid syntax");
  }
}

}  // namespace
}  // namespace velquarin::util
