/*
 * Checks the string-to-string flags: `--prop`, `--opt` and the two start-position flags each fill
 * their own map, while `--prop`/`--delete-prop` on `update` share one update map. An occurrence
 * splits at its first `=` into one entry, and a value without `=` stops parsing before `RunE`.
 * `Tree` builds both commands under one root, and each case uses a fresh `Tree` so the maps start
 * empty. Further tests cover how a value renders as text, the update flag set's layout, and the
 * help lines.
 */
#include "command/cobra_flags/string_to_string.hpp"

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/command.hpp"

namespace velquarin::command::cobra_flags {
namespace {

using cli::Command;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// create: --prop, --opt and the start-position pair, each over its own map;
// update: the --prop/--delete-prop pair over one update map.
struct Tree {
  Command root{"velquarin"};
  Command* create = nullptr;
  Command* update = nullptr;
  // One map per flag, so the named-flags test can show that each flag fills only its own.
  StringMap properties, options, types, positions;
  // A key mapped to `std::nullopt` marks a deletion; a string value marks a set.
  StringUpdateMap changes;
  bool ran = false;
  std::ostringstream out, err;

  Tree() {
    root.SetOut(out);
    root.SetErr(err);
    auto createCommand = std::make_unique<Command>("create");
    createCommand->Flags().AddFlag(NewCreatePropertiesFlag(properties));
    createCommand->Flags().AddFlag(NewOptionsFlag(options));
    createCommand->Flags().AddFlag(NewStartPositionTypesFlag(types));
    createCommand->Flags().AddFlag(NewStartPositionValuesFlag(positions));
    createCommand->RunE = Recorder();
    create = &root.AddCommand(std::move(createCommand));

    auto updateCommand = std::make_unique<Command>("update <id>");
    // `AddFlagSet` adds both flags of the pair, both writing into `changes`.
    updateCommand->Flags().AddFlagSet(NewUpdatePropertiesFlags(changes));
    updateCommand->RunE = Recorder();
    update = &root.AddCommand(std::move(updateCommand));
  }

  cli::RunFunc Recorder() {
    return [this](Command&, const std::vector<std::string>&) {
      ran = true;
      return core::Ok();
    };
  }
};

// Split at the first `=` only, with nothing trimmed; a repeated key keeps its last value. Example:
// `a=1`, `b=2`, `a=3` leave `a=3`, `b=2`.
TEST(StringToStringFlagTest, EachOccurrenceSetsOneUntrimmedEntry) {
  struct Case {
    std::vector<std::string> line;
    StringMap properties;
  };
  const std::vector<Case> cases{
      {{"create"}, {}},
      {{"create", "--prop", "k=v=w"}, {{"k", "v=w"}}},
      {{"create", "--prop", "k="}, {{"k", ""}}},
      {{"create", "--prop=k="}, {{"k", ""}}},
      {{"create", "--prop", "=v"}, {{"", "v"}}},
      {{"create", "--prop", " k = v "}, {{" k ", " v "}}},
      // Commas are part of the value: one pair per occurrence.
      {{"create", "--prop", "a=1,b=2"}, {{"a", "1,b=2"}}},
      {{"create", "--prop", "a=1", "--prop", "b=2", "--prop", "a=3"}, {{"a", "3"}, {"b", "2"}}},
  };
  // Each case starts from a fresh `Tree`, since the maps keep earlier entries.
  for (const Case& c : cases) {
    Tree tree;
    auto result = tree.root.Execute(c.line);
    ASSERT_TRUE(result) << ::testing::PrintToString(c.line) << ": " << result.error().message();
    EXPECT_EQ(tree.properties, c.properties) << ::testing::PrintToString(c.line);
  }
}

TEST(StringToStringFlagTest, NamedFlagsFillTheirOwnMaps) {
  Tree tree;
  ASSERT_TRUE(tree.root.Execute({"create", "--opt", "allow-evolution=true", "--start-position-type", "s1=TAG",
                                 "--start-position", "s1=v1.0", "--start-position", "s2=earliest", "--prop", "p=1"}));
  EXPECT_EQ(tree.options, (StringMap{{"allow-evolution", "true"}}));
  EXPECT_EQ(tree.types, (StringMap{{"s1", "TAG"}}));
  EXPECT_EQ(tree.positions, (StringMap{{"s1", "v1.0"}, {"s2", "earliest"}}));
  EXPECT_EQ(tree.properties, (StringMap{{"p", "1"}}));
}

// Set and delete write the same key in one map, so whichever comes later wins: `--prop a=1
// --delete-prop a` ends with `a` mapped to `std::nullopt`.
TEST(StringToStringFlagTest, UpdatePairActsInCommandLineOrder) {
  struct Case {
    std::vector<std::string> line;
    StringUpdateMap changes;
  };
  const std::vector<Case> cases{
      {{"update", "x", "--prop", "a=1", "--delete-prop", "a"}, {{"a", std::nullopt}}},
      {{"update", "x", "--delete-prop", "a", "--prop", "a=1"}, {{"a", "1"}}},
      {{"update", "x", "--prop", "a=1=2", "--prop", "b=", "--delete-prop", "c"},
       {{"a", "1=2"}, {"b", ""}, {"c", std::nullopt}}},
      // Any text names a property to delete, "=" included.
      {{"update", "x", "--delete-prop", "k=v", "--delete-prop", ""}, {{"k=v", std::nullopt}, {"", std::nullopt}}},
  };
  for (const Case& c : cases) {
    Tree tree;
    auto result = tree.root.Execute(c.line);
    ASSERT_TRUE(result) << ::testing::PrintToString(c.line) << ": " << result.error().message();
    EXPECT_EQ(tree.changes, c.changes) << ::testing::PrintToString(c.line);
  }
}

// `RunE` must not run. The update `--prop` message reads `name=value` without angle brackets,
// unlike the create flags' `<name>=<value>`.
TEST(StringToStringFlagTest, ValuesWithoutEqualsSignFailWithTheFlagsMessage) {
  struct Case {
    std::vector<std::string> line;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"create", "--prop", "novalue"},
       "invalid argument \"novalue\" for \"--prop\" flag: invalid flag value `novalue` - should be <name>=<value>"},
      {{"create", "--opt", ""},
       "invalid argument \"\" for \"--opt\" flag: invalid flag value `` - should be <name>=<value>"},
      {{"create", "--start-position", "s1"},
       "invalid argument \"s1\" for \"--start-position\" flag: invalid flag value `s1` - should be <name>=<value>"},
      {{"update", "x", "--prop", "novalue"},
       "invalid argument \"novalue\" for \"--prop\" flag: invalid flag value `novalue` - should be name=value"},
  };
  for (const Case& c : cases) {
    Tree tree;
    auto result = tree.root.Execute(c.line);
    ASSERT_FALSE(result) << ::testing::PrintToString(c.line);
    EXPECT_EQ(result.error().message(), c.message);
    EXPECT_FALSE(tree.ran);
  }
}

// The value renders from the live map: clearing `data` after construction empties the text. The
// update values show only sets or only deletions. `"-"` is byte 0x2D and `=` is 0x3D, which puts
// `a-b=2` first.
TEST(StringToStringFlagTest, RendersEntriesSortedAsWholeTexts) {
  StringMap data{{"a", "1"}, {"a-b", "2"}};
  StringToStringFlagValue value(data);
  EXPECT_EQ(value.String(), "a-b=2,a=1");  // "-" sorts before "="
  data.clear();
  EXPECT_EQ(value.String(), "");

  StringUpdateMap changes{{"a", "1"}, {"a-b", std::nullopt}, {"b", std::nullopt}, {"c", "3"}};
  EXPECT_EQ(SetStringToStringUpdateFlagValue(changes).String(), "a=1,c=3");
  EXPECT_EQ(DeleteStringToStringUpdateFlagValue(changes).String(), "a-b,b");
  StringUpdateMap onlyDeletes{{"x", std::nullopt}};
  EXPECT_EQ(SetStringToStringUpdateFlagValue(onlyDeletes).String(), "");
}

// The set holds the set flag first and the delete flag second, with types `stringToString` and
// `stringArray`. `Set` on either writes into the same `changes` map.
TEST(StringToStringFlagTest, UpdateFlagSetHoldsSetThenDeleteOverOneMap) {
  StringUpdateMap changes;
  const cli::FlagSet set = NewStringToStringUpdateFlags(
      changes,
      {.SetName = "label", .SetUsage = "set a label", .DeleteName = "delete-label", .DeleteUsage = "delete a label"});
  EXPECT_EQ(set.Name(), "StringToStringUpdate");
  ASSERT_EQ(set.Flags().size(), 2U);
  EXPECT_EQ(set.Flags()[0]->Name, "label");
  EXPECT_EQ(set.Flags()[0]->Value->Type(), "stringToString");
  EXPECT_EQ(set.Flags()[1]->Name, "delete-label");
  EXPECT_EQ(set.Flags()[1]->Value->Type(), "stringArray");
  ASSERT_TRUE(set.Flags()[0]->Value->Set("k=v"));
  ASSERT_TRUE(set.Flags()[1]->Value->Set("gone"));
  EXPECT_EQ(changes, (StringUpdateMap{{"gone", std::nullopt}, {"k", "v"}}));
}

// The empty maps in `Tree` show no default in help, while a map that is filled when the flag is
// made shows one, with entries sorted whatever their insertion order.
TEST(StringToStringFlagTest, HelpShowsADefaultOnlyForAMapThatStartsFilled) {
  Tree tree;
  const std::string createUsage = tree.create->UsageString();
  EXPECT_THAT(createUsage, ContainsRegex(R"(      --prop stringToString +set a property \(<key>=<value>\))"
                                         "\n"));
  EXPECT_THAT(
      createUsage,
      ContainsRegex(
          R"(      --start-position-type stringToString +set start positions types \(<stream name>=<type>, valid types: TAG\))"
          "\n"));
  EXPECT_THAT(createUsage, Not(HasSubstr("(default")));
  const std::string updateUsage = tree.update->UsageString();
  EXPECT_THAT(updateUsage, ContainsRegex(R"(      --delete-prop stringArray +delete a property \(<key>\))"
                                         "\n"));
  EXPECT_THAT(updateUsage, Not(HasSubstr("(default")));

  StringMap filled{{"b", "2"}, {"a", "1"}};
  Command command("create");
  command.Flags().AddFlag(NewStringToStringFlag(filled, {.Name = "label", .Usage = "set a label"}));
  // Inserted as `b`, `a`, yet shown as `a=1,b=2`.
  EXPECT_THAT(command.UsageString(), HasSubstr("set a label (default a=1,b=2)\n"));
}

}  // namespace
}  // namespace velquarin::command::cobra_flags
