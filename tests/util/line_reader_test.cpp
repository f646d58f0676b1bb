#include "util/line_reader.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace velquarin::util {
namespace {

// What successive reads give: each line's text and whether the input had ended.
std::vector<std::pair<std::string, bool>> ReadAll(const std::string& input, int reads) {
  std::istringstream in(input);
  LineReader reader(in);
  std::vector<std::pair<std::string, bool>> lines;
  for (int i = 0; i < reads; ++i) {
    auto line = reader.ReadLine();
    EXPECT_TRUE(!line.error || line.error->Is(ErrEOF)) << line.error->message();
    lines.emplace_back(line.text, line.error.has_value());
  }
  return lines;
}

TEST(LineReader, LinesKeepTheirLineFeedAndALastPartialLineComesWithTheEnd) {
  using Lines = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(ReadAll("one\n\ntwo", 4), (Lines{{"one\n", false}, {"\n", false}, {"two", true}, {"", true}}));
  EXPECT_EQ(ReadAll("", 1), (Lines{{"", true}}));
  EXPECT_EQ(ReadAll("last\n", 2), (Lines{{"last\n", false}, {"", true}}));
  EXPECT_EQ(ErrEOF.message(), "EOF");
}

}  // namespace
}  // namespace velquarin::util
