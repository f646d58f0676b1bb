#include "util/pad.hpp"

#include <gtest/gtest.h>

namespace velquarin::util {
namespace {

struct PadCase {
  std::string text;
  std::size_t runes;
  std::string padded6;  // PadRight(text, 6)
};

class PadTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadTest, CountsCodePointsAndNeverCuts) {
  const PadCase& c = GetParam();
  EXPECT_EQ(RuneCount(c.text), c.runes);
  EXPECT_EQ(PadRight(c.text, 6), c.padded6);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PadTest,
    ::testing::Values(PadCase{"", 0, "      "}, PadCase{"abc", 3, "abc   "},
                      PadCase{"Größe", 5, "Größe "},                            // two-byte letters count once
                      PadCase{"名前", 2, "名前    "},                           // wide letters count once, not twice
                      PadCase{"\xF0\x9F\x9A\x80", 1, "\xF0\x9F\x9A\x80     "},  // four bytes, one code point
                      PadCase{"a\xFF", 2, "a\xFF    "},                         // an invalid byte counts as one
                      PadCase{"\xE2\x82", 2, "\xE2\x82    "},                   // so does each byte of a cut sequence
                      PadCase{"abcdef", 6, "abcdef"}, PadCase{"abcdefgh", 8, "abcdefgh"},
                      PadCase{"ééééééé", 7, "ééééééé"}));

}  // namespace
}  // namespace velquarin::util
