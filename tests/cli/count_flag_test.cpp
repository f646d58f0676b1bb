/*
 * Checks that the count helper adds an integer flag and returns a reference that receives the
 * parsed value, and that a value that is not a number fails the run with a parse error naming both
 * spellings of the flag, while the usage text still lists it.
 */
#include "cli/count_flag.hpp"

#include <sstream>

#include <gtest/gtest.h>

namespace velquarin::cli {
namespace {

TEST(CountFlag, ParsesIntegersAndReportsBadOnes) {
  struct Case {
    std::vector<std::string> line;
    std::int64_t count;
  };
  // The cases cover no flag (default 0), a separate value, a negative value after '=', and a value
  // attached to -c with a 0x prefix, read as 16. Each case builds a new command, because the
  // returned reference belongs to that command's flags.
  for (const Case& c : std::vector<Case>{{{}, 0}, {{"-c", "5"}, 5}, {{"--count=-3"}, -3}, {{"-c0x10"}, 16}}) {
    Command preview("preview");
    std::int64_t& count = AddCountFlag(preview);
    preview.RunE = [](Command&, const std::vector<std::string>&) { return core::Ok(); };
    ASSERT_TRUE(preview.Execute(c.line));
    EXPECT_EQ(count, c.count);
  }
  Command preview("preview");
  AddCountFlag(preview);
  preview.RunE = [](Command&, const std::vector<std::string>&) { return core::Ok(); };
  std::ostringstream err;
  preview.SetErr(err);
  auto result = preview.Execute({"--count", "many"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            "invalid argument \"many\" for \"-c, --count\" flag: strconv.ParseInt: parsing \"many\": invalid syntax");
  EXPECT_NE(preview.UsageString().find("  -c, --count int   number of results to display\n"), std::string::npos);
}

}  // namespace
}  // namespace velquarin::cli
