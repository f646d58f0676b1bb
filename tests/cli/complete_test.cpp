/*
 * Checks the shell completion request. A command line that starts with kCompleteRequest is
 * answered by walking the command tree through the typed words, and no command runs. The answer
 * prints each candidate, with a tab and its description when it has one, and then a colon and the
 * directive's number. CompletionTree adds a hidden command and gives get an argument callback that
 * records what it was asked. The parameterized cases compare whole answers, and the separate tests
 * check which words reach the callback as arguments and which as the word being completed.
 */
#include <gtest/gtest.h>

#include "cli/completion.hpp"
#include "tree_fixture.hpp"

namespace velquarin::cli {
namespace {

using testing::Tree;

// A tree with a hidden command, and a get whose argument candidates record
// what they were asked.
struct CompletionTree : Tree {
  // Set by get's argument callback: the arguments before the word being completed, and that word;
  // asked shows that the callback ran.
  std::vector<std::string> askedArgs;
  std::string askedWord;
  bool asked = false;

  CompletionTree() {
    auto debug = std::make_unique<Command>("debug");
    debug->Short = "Not shown";
    debug->Hidden = true;
    debug->RunE = Recorder();
    root->AddCommand(std::move(debug));
    // The two candidates have no descriptions, and NoSpace prints as :2 in the answers below.
    get->ValidArgsFunction = [this](Command&, const std::vector<std::string>& args, std::string_view word) {
      asked = true;
      askedArgs = args;
      askedWord = word;
      return Completions{.Candidates = {"s1", "s2"}, .Directive = ShellCompDirective::NoSpace};
    };
  }
};

struct RequestCase {
  std::string name;
  std::vector<std::string> words;  // after the request's name
  std::string answer;
};

class CompletionRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(CompletionRequestTest, AnswersCandidatesThenDirective) {
  CompletionTree tree;
  // The request name comes first, then the case's words, and the last word is the one being
  // completed.
  std::vector<std::string> line = {std::string(kCompleteRequest)};
  line.insert(line.end(), GetParam().words.begin(), GetParam().words.end());
  ASSERT_TRUE(tree.Run(line));
  EXPECT_EQ(tree.out.str(), GetParam().answer);
  EXPECT_EQ(tree.err.str(), "");
  // The empty error stream and the unset ran flag show that answering runs no command's action.
  EXPECT_FALSE(tree.ran) << "a completion request runs no command";
}

// An alias such as streams or sh selects its target, and sh prints the alias with the target's
// description. Flags are sorted by long name with hidden ones left out, shorthands follow their
// long form only after a single dash, and --version appears only at the root.
INSTANTIATE_TEST_SUITE_P(
    Complete, CompletionRequestTest,
    ::testing::Values(
        RequestCase{"TopLevelLeavesHiddenCommandsOut", {""}, "stream\tManage streams\n:4\n"},
        RequestCase{"NoWordAtAllIsAnEmptyOne", {}, "stream\tManage streams\n:4\n"},
        RequestCase{"AliasSelectsTheGroup", {"streams", ""}, "get\tGet a stream\ncreate\tCreate a stream\n:4\n"},
        RequestCase{"BegunWordMatchesNamesFirst", {"stream", "c"}, "create\tCreate a stream\n:4\n"},
        RequestCase{"BegunWordMatchesAliases", {"stream", "sh"}, "show\tGet a stream\n:4\n"},
        RequestCase{"LongFlagsSortedWithoutHiddenOnes",
                    {"stream", "get", "--"},
                    "--count\tnumber of results to display\n--force\tforce it\n--help\thelp for get\n"
                    "--name\tstream name\n--output\toutput format (one of json|plain|yaml)\n"
                    "--size\tnumber of items to fetch at once\n:4\n"},
        RequestCase{"SingleDashAddsShorthands",
                    {"stream", "show", "-"},
                    "--count\tnumber of results to display\n-c\tnumber of results to display\n--force\tforce it\n"
                    "--help\thelp for get\n-h\thelp for get\n--name\tstream name\n-n\tstream name\n"
                    "--output\toutput format (one of json|plain|yaml)\n-o\toutput format (one of json|plain|yaml)\n"
                    "--size\tnumber of items to fetch at once\n:4\n"},
        RequestCase{"BegunFlag", {"stream", "get", "--na"}, "--name\tstream name\n:4\n"},
        RequestCase{"VersionFlagOnlyAtTheRoot", {"--v"}, "--version\tversion for velquarin\n:4\n"},
        RequestCase{"ValueOfAFlagMayBeAFile", {"stream", "get", "-o", ""}, ":0\n"},
        RequestCase{"ValueAttachedToAFlagMayBeAFile", {"stream", "get", "--output="}, ":0\n"},
        RequestCase{"CommandWithoutCandidatesMayTakeFiles", {"stream", "create", ""}, ":0\n"},
        RequestCase{"ArgumentCandidatesComeFromTheCommand", {"stream", "get", ""}, "s1\ns2\n:2\n"},
        RequestCase{"UnknownWordAtTheTopIsAnArgument", {"bogus", ""}, ":4\n"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

TEST(CompleteRequest, CommandIsToldTheArgumentsTypedPastFlagsAndTheirValues) {
  CompletionTree tree;
  // --count and -o take the next word as their value, --force takes none, and --name=x carries its
  // value, so only first is left as an argument and sec is the word being completed.
  ASSERT_TRUE(tree.Run({std::string(kCompleteRequest), "stream", "get", "--count", "3", "-o", "json", "--force",
                        "--name=x", "first", "sec"}));
  EXPECT_EQ(tree.out.str(), "s1\ns2\n:2\n");
  EXPECT_TRUE(tree.asked);
  EXPECT_EQ(tree.askedArgs, std::vector<std::string>{"first"});
  EXPECT_EQ(tree.askedWord, "sec");
}

TEST(CompleteRequest, AfterDoubleDashADashedWordIsAnArgument) {
  CompletionTree tree;
  // After -- no word is read as a flag, so -x is an argument and "-" is completed as an argument
  // word.
  ASSERT_TRUE(tree.Run({std::string(kCompleteRequest), "stream", "get", "--", "-x", "-"}));
  EXPECT_EQ(tree.out.str(), "s1\ns2\n:2\n");
  EXPECT_EQ(tree.askedArgs, std::vector<std::string>{"-x"});
  EXPECT_EQ(tree.askedWord, "-");
}

TEST(CompleteRequest, WordEqualToACommandAfterAnArgumentStaysAnArgument) {
  CompletionTree tree;
  // Once get has an argument, create is not looked up as a subcommand.
  ASSERT_TRUE(tree.Run({std::string(kCompleteRequest), "stream", "get", "create", ""}));
  EXPECT_EQ(tree.askedArgs, std::vector<std::string>{"create"});
}

}  // namespace
}  // namespace velquarin::cli
