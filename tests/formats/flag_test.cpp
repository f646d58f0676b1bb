/*
 * Tests the output flag that NewOutputFormatFlag builds around a shared OutputFormatPtr: parsing
 * -o or --output replaces the format that pointer holds, and a command prints through it.
 * ItemCommand builds a small "velquarin item get" tree whose RunE writes two Item records through
 * whatever format the flag left in current. The tests check the flag's metadata, which format a
 * command line ends on, the errors that stop parsing, the help text, and that each flag keeps its
 * own YAML document count.
 */
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.hpp"

#include "cli/command.hpp"
#include "core/codec/codec.hpp"
#include "formats/formats.hpp"

namespace velquarin::formats {
namespace {

// A one-field record, so JSON and YAML both write a single "name" key.
struct Item {
  std::string Name;
  static constexpr auto Codec() { return codec::Record("test.Item", codec::Field("name", &Item::Name)); }
};

// A command's own layout: knows its record type, refuses others.
class PlainItemFormat final : public OutputFormat {
 public:
  // Records of any other type give a null pointer from As and a failure.
  core::Status Format(std::ostream& w, const AnyRecord& record) override {
    const Item* item = record.As<Item>();
    if (item == nullptr) return core::Fail("not an item");
    w << "Item " << item->Name << "\n";
    return core::Ok();
  }
};

// velquarin item get: prints two items through the command's current format.
struct ItemCommand {
  std::unique_ptr<cli::Command> root = std::make_unique<cli::Command>("velquarin");
  // Starts as the plain format, so with no -o the command prints "Item a" lines while the flag's
  // text stays empty.
  OutputFormatPtr current = std::make_shared<PlainItemFormat>();
  cli::FlagPtr flag;
  std::ostringstream out;
  std::ostringstream err;
  bool ran = false;

  ItemCommand() {
    root->SetOut(out);
    root->SetErr(err);
    auto get = std::make_unique<cli::Command>("get");
    // AcceptPlain registers this same object under "plain", and the flag must change this very
    // member, since RunE reads current only after parsing.
    flag = NewOutputFormatFlag(current, {AcceptPlain(current), AcceptJSON(), AcceptYAML()});
    get->Flags().AddFlag(flag);
    // The lambda captures this, so the ItemCommand must stay where it was built while the tree is
    // in use.
    get->RunE = [this](cli::Command& command, const std::vector<std::string>&) -> core::Status {
      ran = true;
      for (const char* name : {"a", "b"}) {
        // Stops at the first record that fails to format and returns that status.
        if (auto status = current->Format(command.OutOrStdout(), Item{name}); !status) return status;
      }
      return core::Ok();
    };
    auto group = std::make_unique<cli::Command>("item");
    group->AddCommand(std::move(get));
    root->AddCommand(std::move(group));
  }
};

// A null current is enough here, since only the flag's description is checked.
TEST(OutputFormatFlag, IsNamedOutputAndListsTheRegisteredNamesSorted) {
  OutputFormatPtr current;
  // Registration order does not matter; a later plain replaces an earlier one.
  auto flag = NewOutputFormatFlag(current, {AcceptYAML(), AcceptPlain(std::make_shared<PlainItemFormat>()),
                                            AcceptJSON(), AcceptPlain(std::make_shared<PlainItemFormat>())});
  EXPECT_EQ(flag->Name, "output");
  EXPECT_EQ(flag->Shorthand, "o");
  // The usage lists each registered name once, sorted, whatever the registration order.
  EXPECT_EQ(flag->Usage, "output format (one of json|plain|yaml)");
  EXPECT_EQ(flag->DefValue, "");
  EXPECT_EQ(flag->Value->Type(), "string");
  EXPECT_EQ(flag->Value->String(), "");

  // With a single format the usage shows only that name.
  auto jsonOnly = NewOutputFormatFlag(current, {AcceptJSON()});
  EXPECT_EQ(jsonOnly->Usage, "output format (one of json)");
}

struct ChoiceCase {
  std::vector<std::string> line;
  std::string chosen;  // the flag's text afterwards
  std::string output;
};

class OutputFormatFlagChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Each case's arguments follow "item get".
TEST_P(OutputFormatFlagChoice, SwitchesTheCommandsCurrentFormat) {
  const ChoiceCase& c = GetParam();
  ItemCommand command;
  std::vector<std::string> line = {"item", "get"};
  line.insert(line.end(), c.line.begin(), c.line.end());
  ASSERT_TRUE(command.root->Execute(line)) << command.err.str();
  EXPECT_EQ(command.flag->Value->String(), c.chosen);
  EXPECT_EQ(command.out.str(), c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputFormatFlagChoice,
    ::testing::Values(
        ChoiceCase{{}, "", "Item a\nItem b\n"}, ChoiceCase{{"-o", "plain"}, "plain", "Item a\nItem b\n"},
        ChoiceCase{{"--output", "json"}, "json", "{\n    \"name\": \"a\"\n}\n{\n    \"name\": \"b\"\n}\n"},
        ChoiceCase{{"--output=yaml"}, "yaml", "name: a\n---\nname: b\n"},
        ChoiceCase{{"-oyaml", "-o", "json"}, "json", "{\n    \"name\": \"a\"\n}\n{\n    \"name\": \"b\"\n}\n"},
        ChoiceCase{{"-o", "json", "--output", "plain"}, "plain", "Item a\nItem b\n"}),
    velquarin::testing::NameByLine());

// Each list ends with the value that must be refused.
class OutputFormatFlagInvalid : public ::testing::TestWithParam<std::vector<std::string>> {};

// Names are case-sensitive and must be non-empty, so "JSON", "Yaml" and "" fail like "xml".
TEST_P(OutputFormatFlagInvalid, StopsTheParserBeforeTheCommandRuns) {
  ItemCommand command;
  std::vector<std::string> line = {"item", "get"};
  const std::vector<std::string>& flags = GetParam();
  line.insert(line.end(), flags.begin(), flags.end());
  auto status = command.root->Execute(line);
  ASSERT_FALSE(status);
  const std::string& given = flags.back();
  EXPECT_EQ(status.error().message(),
            "invalid argument \"" + given + "\" for \"-o, --output\" flag: invalid output format");
  // The error wraps ErrInvalidFormat, so callers can test for it beyond the message text.
  EXPECT_TRUE(status.error().Is(ErrInvalidFormat));
  EXPECT_FALSE(command.ran);
  EXPECT_EQ(command.out.str(), "");
  // The earlier valid choice stays.
  EXPECT_EQ(command.flag->Value->String(), flags.size() > 2 ? flags[1] : "");
}

INSTANTIATE_TEST_SUITE_P(Names, OutputFormatFlagInvalid,
                         ::testing::Values(std::vector<std::string>{"-o", "JSON"},
                                           std::vector<std::string>{"--output", "xml"},
                                           std::vector<std::string>{"-o", ""},
                                           std::vector<std::string>{"-o", "yaml", "-o", "Yaml"}),
                         velquarin::testing::NameByLine());

// The help line shows no "(default ...)" because the flag's default value is empty.
TEST(OutputFormatFlag, ShowsInHelpWithoutDefault) {
  ItemCommand command;
  ASSERT_TRUE(command.root->Execute({"item", "get", "--help"}));
  EXPECT_NE(command.out.str().find("  -o, --output string   output format (one of json|plain|yaml)\n"),
            std::string::npos)
      << command.out.str();
}

// If two flags shared one YAML count, the second command's output would begin with "---".
TEST(OutputFormatFlag, EachFlagCountsItsOwnYamlDocuments) {
  ItemCommand first;
  ItemCommand second;
  ASSERT_TRUE(first.root->Execute({"item", "get", "-o", "yaml"}));
  ASSERT_TRUE(second.root->Execute({"item", "get", "-o", "yaml"}));
  EXPECT_EQ(first.out.str(), "name: a\n---\nname: b\n");
  EXPECT_EQ(second.out.str(), "name: a\n---\nname: b\n");
}

}  // namespace
}  // namespace velquarin::formats
