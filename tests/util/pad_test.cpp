/*
 * Checks that RuneCount counts UTF-8 code points and that PadRight pads to a width in code points
 * without ever cutting the text.
 */
#include "util/pad.hpp"

#include <gtest/gtest.h>

namespace velquarin::util {
namespace {

struct PadCase {
  std::string name;
  std::string text;
  std::size_t runes;
  // The expected result of padding to 6 code points.
  std::string padded6;  // PadRight(text, 6)
};

class PadTest : public ::testing::TestWithParam<PadCase> {};

// A byte that is invalid or part of a cut sequence counts as one code point, so bad input still
// pads to a width.
TEST_P(PadTest, CountsCodePointsAndNeverCuts) {
  const PadCase& c = GetParam();
  EXPECT_EQ(RuneCount(c.text), c.runes);
  EXPECT_EQ(PadRight(c.text, 6), c.padded6);
}

// The last argument names each instance after its case, such as Texts/PadTest.WideLetters.
INSTANTIATE_TEST_SUITE_P(Texts, PadTest,
                         ::testing::Values(PadCase{"Empty", "", 0, "      "}, PadCase{"Ascii", "abc", 3, "abc   "},
                                           PadCase{"TwoByteLetters", "Größe", 5, "Größe "},  // count once each
                                           PadCase{"WideLetters", "名前", 2, "名前    "},    // count once, not twice
                                           PadCase{"FourByteCodePoint", "\xF0\x9F\x9A\x80", 1, "\xF0\x9F\x9A\x80     "},
                                           PadCase{"InvalidByte", "a\xFF", 2, "a\xFF    "},  // counts as one
                                           PadCase{"CutSequence", "\xE2\x82", 2,
                                                   "\xE2\x82    "},  // each byte counts as one
                                           PadCase{"ExactWidth", "abcdef", 6, "abcdef"},
                                           PadCase{"LongerNeverCut", "abcdefgh", 8, "abcdefgh"},
                                           PadCase{"LongerInLetters", "ééééééé", 7, "ééééééé"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velquarin::util
