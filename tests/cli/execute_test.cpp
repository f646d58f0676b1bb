/*
 * Runs the shared command tree in-process and checks what Execute returns and what it writes, for
 * failures and for successes. A table of parse failures expects the returned message, the same
 * message after "Error: " on the error writer followed by the usage of the command that was
 * reached, nothing on the output writer, and no leaf run. The other tests cover unknown commands,
 * group and help output, the version flag, failed writes, silenced errors, action errors, required
 * flags, flag order, value forms, changed marks, accumulating flags and a flag defined twice.
 */
#include <functional>

#include <gtest/gtest.h>

#include "support/case_name.hpp"

#include "cli/command.hpp"
#include "tree_fixture.hpp"

namespace velquarin::cli {
namespace {

using testing::Tree;

// One parse failure: the words after the program name, the exact message expected, and a selector
// that picks the command whose usage should follow it. The selector takes a tree because each test
// run builds its own Tree.
struct FailureCase {
  std::vector<std::string> line;
  std::string message;
  std::function<const Command*(const Tree&)> usageOf;  // the command whose usage follows the error
};

// Lets gtest print a case as its command-line words, each followed by a space, when an assertion
// fails.
void PrintTo(const FailureCase& c, std::ostream* os) {
  for (const std::string& word : c.line) *os << word << ' ';
}

// Selectors for FailureCase::usageOf. Each returns the pointer from the tree it is given, so the
// expected usage comes from the same tree that ran.
const Command* Get(const Tree& tree) { return tree.get; }
const Command* Stream(const Tree& tree) { return tree.stream; }
const Command* Create(const Tree& tree) { return tree.create; }

class ParseFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ParseFailureTest, ReportsTheErrorAndTheUsageAndDoesNotRun) {
  const FailureCase& c = GetParam();
  Tree tree;
  auto result = tree.Run(c.line);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), c.message);
  // The error writer must hold the prefixed message, a newline, the usage string and one more
  // newline, in that order.
  EXPECT_EQ(tree.err.str(), "Error: " + c.message + "\n" + c.usageOf(tree)->UsageString() + "\n");
  EXPECT_EQ(tree.out.str(), "");
  EXPECT_FALSE(tree.ran);
}

// Cases include a count too large for 64 bits, a negative value for an unsigned flag, an empty
// bool value after '=', a map value with an unbalanced quote, wrong argument counts, and unknown
// flags in long, '=' and grouped shorthand form. The root's -v is unknown both after stream and
// before the subcommands; in the second case it is reported with get's usage, because parsing
// happens against the command that was reached.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseFailureTest,
    ::testing::Values(
        FailureCase{
            {"stream", "get", "x", "--count", "abc"},
            "invalid argument \"abc\" for \"-c, --count\" flag: strconv.ParseInt: parsing \"abc\": invalid syntax",
            Get},
        FailureCase{{"stream", "get", "x", "-c99999999999999999999"},
                    "invalid argument \"99999999999999999999\" for \"-c, --count\" flag: strconv.ParseInt: parsing "
                    "\"99999999999999999999\": value out of range",
                    Get},
        FailureCase{{"stream", "get", "x", "--size", "-1"},
                    "invalid argument \"-1\" for \"--size\" flag: strconv.ParseUint: parsing \"-1\": invalid syntax",
                    Get},
        FailureCase{{"stream", "get", "x", "-o", "JSON"},
                    "invalid argument \"JSON\" for \"-o, --output\" flag: invalid output format",
                    Get},
        FailureCase{
            {"stream", "get", "x", "--force=maybe"},
            "invalid argument \"maybe\" for \"--force\" flag: strconv.ParseBool: parsing \"maybe\": invalid syntax",
            Get},
        FailureCase{{"stream", "get", "x", "--force="},
                    "invalid argument \"\" for \"--force\" flag: strconv.ParseBool: parsing \"\": invalid syntax",
                    Get},
        FailureCase{{"stream", "create", "--prop", "novalue"},
                    "invalid argument \"novalue\" for \"--prop\" flag: novalue must be formatted as key=value",
                    Create},
        FailureCase{{"stream", "create", "--prop", "a=\"1,b=2"},
                    "invalid argument \"a=\\\"1,b=2\" for \"--prop\" flag: parse error on line 1, column 3: bare \" in "
                    "non-quoted-field",
                    Create},
        FailureCase{{"stream", "get"}, "accepts 1 arg(s), received 0", Get},
        FailureCase{{"stream", "get", "a", "b"}, "accepts 1 arg(s), received 2", Get},
        FailureCase{{"stream", "get", "x", "--bogus"}, "unknown flag: --bogus", Get},
        FailureCase{{"stream", "get", "x", "--bogus=1"}, "unknown flag: --bogus", Get},
        FailureCase{{"stream", "get", "x", "-z"}, "unknown shorthand flag: 'z' in -z", Get},
        FailureCase{{"stream", "get", "x", "-zc1"}, "unknown shorthand flag: 'z' in -zc1", Get},
        FailureCase{{"stream", "get", "x", "--name"}, "flag needs an argument: --name", Get},
        FailureCase{{"stream", "get", "x", "-n"}, "flag needs an argument: 'n' in -n", Get},
        FailureCase{{"stream", "-v"}, "unknown shorthand flag: 'v' in -v", Stream},
        FailureCase{{"-v", "stream", "get", "x"}, "unknown shorthand flag: 'v' in -v", Get},
        FailureCase{{"stream", "get", "x", "--help=maybe"},
                    "invalid argument \"maybe\" for \"-h, --help\" flag: strconv.ParseBool: parsing \"maybe\": invalid "
                    "syntax",
                    Get},
        // The first failure in command-line order wins.
        FailureCase{{"stream", "get", "x", "--bogus", "--count", "abc"}, "unknown flag: --bogus", Get},
        FailureCase{
            {"stream", "get", "x", "--count", "abc", "--bogus"},
            "invalid argument \"abc\" for \"-c, --count\" flag: strconv.ParseInt: parsing \"abc\": invalid syntax",
            Get},
        // Flags are checked before the arguments.
        FailureCase{{"stream", "get", "--bogus"}, "unknown flag: --bogus", Get}),
    velquarin::testing::NameByLine());

// An unknown first word fails whether or not valid words follow it. The error writer gets the
// message and a pointer to the root's help instead of a usage text, and nothing runs.
TEST(Execute, UnknownCommandAfterTheProgramNameNamesItAndPointsToHelp) {
  for (const auto& line : std::vector<std::vector<std::string>>{{"bogus"}, {"bogus", "stream", "get", "x"}}) {
    Tree tree;
    auto result = tree.Run(line);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "unknown command \"bogus\" for \"velquarin\"");
    EXPECT_EQ(tree.err.str(),
              "Error: unknown command \"bogus\" for \"velquarin\"\nRun 'velquarin --help' for usage.\n");
    EXPECT_EQ(tree.out.str(), "");
    EXPECT_FALSE(tree.ran);
  }
}

// A group answers with its help on the output writer and success in four cases: no subcommand, an
// unknown one, a call by its alias, or a '--' before a subcommand name. No leaf runs.
TEST(Execute, GroupWithoutOrWithAnUnknownSubcommandPrintsItsHelp) {
  for (const auto& line : std::vector<std::vector<std::string>>{
           {"stream"}, {"stream", "bogus"}, {"streams", "bogus", "get", "x"}, {"stream", "--", "get"}}) {
    Tree tree;
    ASSERT_TRUE(tree.Run(line)) << line.back();
    EXPECT_EQ(tree.out.str(), tree.stream->HelpString());
    EXPECT_EQ(tree.err.str(), "");
    EXPECT_FALSE(tree.ran);
  }
}

// -h or --help anywhere on the line, even before the subcommands, prints the help of the deepest
// command named and skips its action.
TEST(Execute, HelpRequestsPrintHelpOfTheCommandNamed) {
  for (const auto& line : std::vector<std::vector<std::string>>{
           {"stream", "get", "--help"}, {"stream", "get", "x", "-h"}, {"-h", "stream", "get"}}) {
    Tree tree;
    ASSERT_TRUE(tree.Run(line));
    EXPECT_EQ(tree.out.str(), tree.get->HelpString());
    EXPECT_FALSE(tree.ran);
  }
  // An empty line reaches the root, which has no action here, so its help is printed and the run
  // succeeds.
  Tree tree;
  ASSERT_TRUE(tree.Run({}));
  EXPECT_EQ(tree.out.str(), tree.root->HelpString());
  EXPECT_EQ(tree.err.str(), "");
}

// The root's Version makes --version and -v print the program name and version. -v together with
// --version=true still prints it once.
TEST(Execute, VersionFlagPrintsNameAndVersion) {
  for (const auto& line : std::vector<std::vector<std::string>>{{"--version"}, {"-v"}, {"-v", "--version=true"}}) {
    Tree tree;
    ASSERT_TRUE(tree.Run(line));
    EXPECT_EQ(tree.out.str(), "velquarin version 1.2.3\n");
    EXPECT_EQ(tree.err.str(), "");
  }
  // --version=false turns the flag off, so the root falls back to printing its help.
  Tree tree;
  ASSERT_TRUE(tree.Run({"--version=false"}));
  EXPECT_EQ(tree.out.str(), tree.root->HelpString());
}

// When the version text cannot be written, Execute returns that failure as its error and reports
// it on the error writer, followed by the root's usage.
TEST(Execute, FailedVersionWriteIsTheRunsError) {
  Tree tree;
  // The bad bit makes the stream fail before anything is written, so there is no system cause and
  // the message is "short write".
  tree.out.setstate(std::ios::badbit);
  auto result = tree.Run({"--version"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "write output: short write");
  EXPECT_TRUE(tree.err.str().starts_with("Error: write output: short write\nUsage:\n"));
}

// SilenceErrors on the leaf drops the "Error: " line, but the usage and its trailing newline are
// still written to the error writer.
TEST(Execute, SilencedCommandStillWritesItsUsage) {
  Tree tree;
  tree.get->SilenceErrors = true;
  auto result = tree.Run({"stream", "get"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "accepts 1 arg(s), received 0");
  EXPECT_EQ(tree.err.str(), tree.get->UsageString() + "\n");
}

// An error from the action is returned unchanged, so Is still matches the sentinel. It is reported
// the same way as a parse failure.
TEST(Execute, ActionErrorIsReportedWithUsageAndReturnedUnchanged) {
  const core::Error failure = core::Error::Sentinel("nothing to update");
  Tree tree;
  tree.get->RunE = [&](Command&, const std::vector<std::string>&) -> core::Status { return core::Fail(failure); };
  auto result = tree.Run({"stream", "get", "x"});
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().Is(failure));
  EXPECT_EQ(tree.err.str(), "Error: nothing to update\n" + tree.get->UsageString() + "\n");
}

// All missing required flags appear in one error, sorted by name and each quoted, whatever order
// they were marked in. The run stops before the action.
TEST(Execute, RequiredFlagsAreNamedSortedAndQuoted) {
  Tree tree;
  ASSERT_TRUE(tree.create->MarkFlagRequired("type"));
  ASSERT_TRUE(tree.create->MarkFlagRequired("description"));
  ASSERT_TRUE(tree.create->MarkFlagRequired("tag"));
  auto none = tree.Run({"stream", "create"});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "required flag(s) \"description\", \"tag\", \"type\" not set");
  EXPECT_FALSE(tree.ran);

  Tree given;
  ASSERT_TRUE(given.create->MarkFlagRequired("type"));
  ASSERT_TRUE(given.create->MarkFlagRequired("description"));
  auto some = given.Run({"stream", "create", "--type="});  // given, even empty, counts
  ASSERT_FALSE(some);
  EXPECT_EQ(some.error().message(), "required flag(s) \"description\" not set");
  EXPECT_TRUE(given.Run({"stream", "create", "--type", "t", "--description", "d"}));
  EXPECT_TRUE(given.ran);

  // Marking an undefined flag fails at once, with the flag name after a single dash.
  auto unknown = given.create->MarkFlagRequired("nope");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "no such flag -nope");
}

// --from-file and --field of create both write one shared field, so the one parsed last wins. A
// positional word between flags does not end flag parsing, and -fa takes 'a' as its attached
// value.
TEST(Execute, FlagsActInCommandLineOrder) {
  struct Case {
    std::vector<std::string> line;
    std::string field;
  };
  for (const Case& c : std::vector<Case>{
           {{"stream", "create", "--from-file", "a", "--field", "b"}, "b"},
           {{"stream", "create", "--field", "b", "--from-file", "a"}, "a"},
           {{"stream", "create", "--field=b", "pos", "-f", "a"}, "a"},
           {{"stream", "create", "-fa", "--field", "b", "-f", "c"}, "c"},
       }) {
    Tree tree;
    ASSERT_TRUE(tree.Run(c.line));
    EXPECT_EQ(tree.field, c.field) << c.line[3];
  }
}

TEST(Execute, FlagValuesAreTakenInEveryForm) {
  struct Case {
    std::vector<std::string> line;
    std::string name;
    std::vector<std::string> args;
  };
  // Each case expects the value of name and the positional arguments. A value after '=' may hold
  // more '=' or be empty. A value word that looks like a flag or a command name is still taken as
  // the value. -n=v drops the '=', but a bare -n= keeps "=" as the value. After '--' a dash word
  // is an argument, and a lone '-' or '++' is an argument.
  for (const Case& c : std::vector<Case>{
           {{"stream", "get", "--name=", "x"}, "", {"x"}},  // empty value, next word stays an argument
           {{"stream", "get", "x", "--name", "a=b"}, "a=b", {"x"}},
           {{"stream", "get", "x", "--name=a=b"}, "a=b", {"x"}},
           {{"stream", "get", "x", "-n", "v"}, "v", {"x"}},
           {{"stream", "get", "x", "-nv"}, "v", {"x"}},
           {{"stream", "get", "x", "-n=v"}, "v", {"x"}},
           {{"stream", "get", "x", "-n="}, "=", {"x"}},
           {{"stream", "get", "--name", "--force", "x"}, "--force", {"x"}},  // a value may look like a flag
           {{"stream", "get", "--name", "get", "x"}, "get", {"x"}},
           {{"stream", "get", "-n", "++", "x"}, "++", {"x"}},
           {{"stream", "get", "--", "-x"}, "", {"-x"}},
           {{"stream", "get", "++"}, "", {"++"}},
           {{"stream", "get", "create"}, "", {"create"}},  // an id equal to a command name
           {{"streams", "show", "stream"}, "", {"stream"}},
           {{"stream", "get", "-"}, "", {"-"}},
       }) {
    Tree tree;
    ASSERT_TRUE(tree.Run(c.line)) << tree.err.str();
    EXPECT_TRUE(tree.ran);
    EXPECT_EQ(*tree.name, c.name);
    EXPECT_EQ(tree.args, c.args);
  }
}

// Visit should walk only the flags set on the command line, sorted by name, including one with an
// empty value and the hidden secret. Unset flags such as count and size are skipped, even though
// size has a default of 50.
TEST(Execute, ChangedMarksOnlyFlagsGiven) {
  Tree tree;
  ASSERT_TRUE(tree.Run({"stream", "get", "x", "--name=", "--secret", "s", "--force"}));
  std::vector<std::string> given;
  tree.get->Flags().Visit([&](const Flag& flag) { given.push_back(flag.Name + "=" + flag.Value->String()); });
  EXPECT_EQ(given, (std::vector<std::string>{"force=true", "name=", "secret=s"}));
}

// Each --tag occurrence adds one item and keeps its commas. --prop occurrences are read as
// comma-separated key=value records: a quoted record is unquoted, a value keeps any '=' after the
// first one (z=3=4), and the later x=5 replaces the earlier x.
TEST(Execute, ListAndMapFlagsAccumulate) {
  Tree tree;
  ASSERT_TRUE(tree.Run({"stream", "create", "--tag", "a", "--tag", "b,c", "--prop", "x=1,2", "--prop", "\"y=2\",z=3=4",
                        "--prop", "x=5"}));
  EXPECT_EQ(*tree.tags, (std::vector<std::string>{"a", "b,c"}));
  EXPECT_EQ(*tree.props, (std::map<std::string, std::string>{{"x", "5"}, {"y", "2"}, {"z", "3=4"}}));
}

// Defining name a second time on get fails the run with the command's name and the flag's name,
// and the action never starts.
TEST(Execute, DuplicateFlagFailsTheRun) {
  Tree tree;
  tree.get->Flags().String("name", "", "", "again");
  auto result = tree.Run({"stream", "get", "x"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "get flag redefined: name");
  EXPECT_FALSE(tree.ran);
}

}  // namespace
}  // namespace velquarin::cli
