#include "util/line_reader.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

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

// An input of zeros without a line feed, as a zero device reads; it gives
// out after 16 MiB, so that a reader without a bound ends with the input.
class Endless : public std::streambuf {
 public:
  std::size_t taken = 0;

 protected:
  int_type underflow() override {
    if (taken >= (std::size_t{16} << 20)) return traits_type::eof();
    setg(zeros_, zeros_, zeros_ + sizeof zeros_);
    taken += sizeof zeros_;
    return traits_type::to_int_type(zeros_[0]);
  }

 private:
  char zeros_[4096] = {};
};

// A line holds at most 64 KiB besides its line feed; a longer one is refused
// without its text, as soon as the bound is passed, also when the input
// would never end the line.
TEST(LineReader, ALineLongerThan64KiBIsRefused) {
  const std::string limit(kMaxLineSize, 'a');
  std::istringstream in(limit + "\n" + limit + "b\nnext\n");
  LineReader reader(in);
  auto longest = reader.ReadLine();
  EXPECT_FALSE(longest.error);
  EXPECT_EQ(longest.text, limit + "\n");
  auto tooLong = reader.ReadLine();
  ASSERT_TRUE(tooLong.error);
  EXPECT_TRUE(tooLong.error->Is(ErrLineTooLong));
  EXPECT_EQ(tooLong.error->message(), "input line too long (more than 64 KiB)");
  EXPECT_EQ(tooLong.text, "");

  Endless zeros;
  std::istream endless(&zeros);
  auto line = LineReader(endless).ReadLine();
  ASSERT_TRUE(line.error);
  EXPECT_TRUE(line.error->Is(ErrLineTooLong));
  EXPECT_LE(zeros.taken, kMaxLineSize + 4096) << "read on past the bound";
}

}  // namespace
}  // namespace velquarin::util
