/*
 * Tests a string slice flag on an update subcommand. Each occurrence is read as one
 * comma-separated record whose items are appended, the first occurrence replaces the default, and
 * a malformed record fails the run before the action.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "cli/command.hpp"

namespace velquarin::cli {
namespace {

struct SliceCase {
  const char* name;
  std::vector<std::string> line;
  std::vector<std::string> want;
};

class StringSliceFlag : public ::testing::TestWithParam<SliceCase> {};

TEST_P(StringSliceFlag, ReadsEachOccurrenceAsOneRecord) {
  Command root("velquarin");
  std::ostringstream out;
  root.SetOut(out);
  root.SetErr(out);
  auto leaf = std::make_unique<Command>("update");
  // Tests read this reference after Execute, once the leaf has been moved into root.
  std::vector<std::string>& keys = leaf->Flags().StringSlice("partition-key", "", {"default"}, "fields");
  leaf->RunE = [](Command&, const std::vector<std::string>&) { return core::Ok(); };
  root.AddCommand(std::move(leaf));

  std::vector<std::string> line = {"update"};
  line.insert(line.end(), GetParam().line.begin(), GetParam().line.end());
  // out receives both writers, so any error text appears in the assertion message.
  ASSERT_TRUE(root.Execute(line)) << out.str();
  EXPECT_EQ(keys, GetParam().want);
}

// An empty value clears the default and adds nothing. A quoted item keeps its comma, so "a,b",c
// gives two items.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringSliceFlag,
    ::testing::Values(SliceCase{"NotGivenKeepsTheDefault", {}, {"default"}},
                      SliceCase{"EmptyValueClearsTheDefault", {"--partition-key", ""}, {}},
                      SliceCase{"OccurrencesAppend", {"--partition-key", "a,b", "--partition-key=c"}, {"a", "b", "c"}},
                      SliceCase{"EmptyOccurrenceAddsNothing", {"--partition-key", "a", "--partition-key", ""}, {"a"}},
                      SliceCase{"QuotedItemKeepsItsComma", {"--partition-key", "\"a,b\",c"}, {"a,b", "c"}}),
    [](const auto& info) { return info.param.name; });

TEST(StringSliceFlagErrors, MalformedRecordIsTheParsersError) {
  Command root("velquarin");
  std::ostringstream out;
  std::ostringstream err;
  root.SetOut(out);
  root.SetErr(err);
  auto leaf = std::make_unique<Command>("update");
  leaf->Flags().StringSlice("partition-key", "", {}, "fields");
  bool ran = false;
  leaf->RunE = [&ran](Command&, const std::vector<std::string>&) {
    ran = true;
    return core::Ok();
  };
  root.AddCommand(std::move(leaf));
  // The quote inside a"b makes a malformed record. Only the prefix naming the value and the flag
  // is checked; the rest is the record parser's own message.
  const auto status = root.Execute({"update", "--partition-key", "a\"b"});
  ASSERT_FALSE(status);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(status.error().message().starts_with("invalid argument \"a\\\"b\" for \"--partition-key\" flag: "))
      << status.error().message();
}

}  // namespace
}  // namespace velquarin::cli
