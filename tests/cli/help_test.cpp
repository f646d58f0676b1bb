/*
 * Compares whole help texts written to the output writer: a group's list of subcommands with
 * aliases, a leaf's use line and aligned flag table, defaults and value placeholders, inherited
 * flags, and which commands get listed.
 */
#include <gtest/gtest.h>

#include "cli/command.hpp"
#include "tree_fixture.hpp"

namespace velquarin::cli {
namespace {

using testing::Tree;

// The group's Short heads the text and its alias line lists the name first. Subcommand names are
// sorted and padded to one column, and --help is the only local flag.
TEST(Help, GroupListsItsCommandsSortedWithAliasesAndFlags) {
  Tree tree;
  ASSERT_TRUE(tree.Run({"stream", "--help"}));
  EXPECT_EQ(tree.out.str(),
            "Manage streams\n"
            "\n"
            "Usage:\n"
            "  velquarin stream [command]\n"
            "\n"
            "Aliases:\n"
            "  stream, streams\n"
            "\n"
            "Available Commands:\n"
            "  create      Create a stream\n"
            "  get         Get a stream\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for stream\n"
            "\n"
            "Use \"velquarin stream [command] --help\" for more information about a command.\n");
}

// The use line keeps get's <id> after the full path and ends in [flags]. Flag names are padded to
// the widest one and the hidden secret flag is left out. Only size shows a default; the other
// defaults are zero, false or empty.
TEST(Help, LeafShowsItsUseLineAndAlignedFlagsWithoutHiddenOnes) {
  Tree tree;
  ASSERT_TRUE(tree.Run({"stream", "get", "-h"}));
  EXPECT_EQ(tree.out.str(),
            "Get a stream\n"
            "\n"
            "Usage:\n"
            "  velquarin stream get <id> [flags]\n"
            "\n"
            "Aliases:\n"
            "  get, show\n"
            "\n"
            "Flags:\n"
            "  -c, --count int       number of results to display\n"
            "      --force           force it\n"
            "  -h, --help            help for get\n"
            "  -n, --name string     stream name\n"
            "  -o, --output string   output format (one of json|plain|yaml)\n"
            "      --size uint       number of items to fetch at once (default 50)\n");
}

// Long replaces Short at the top, with its trailing newlines trimmed, and Example gets its own
// section. The root's persistent flag appears under Global Flags, aligned separately from the
// local flags.
TEST(Help, ShowsFlagDefaultsPlaceholdersAndInheritedFlags) {
  Command root("tool");
  auto& child = root.AddCommand(std::make_unique<Command>("run"));
  child.RunE = [](Command&, const std::vector<std::string>&) { return core::Ok(); };
  child.Long = "Runs things.\n\n";
  child.Example = "  tool run --mode fast";
  // The backquoted word in the usage becomes the placeholder for conf and is printed without its
  // backquotes.
  root.PersistentFlags().String("conf", "", "", "the `path` of the configuration");
  child.Flags().String("mode", "m", "slow", "how to run");
  child.Flags().Bool("dry", "", true, "only pretend");
  child.Flags().StringArray("tag", "", {}, "a tag");
  // A multi-line usage continues under the usage column, and its empty-map default prints as []
  // after the last line. dry shows (default true) with no type, and the empty array shows no
  // default.
  child.Flags().StringToString("prop", "", {}, "a property\nwritten as key=value");
  std::ostringstream out;
  root.SetOut(out);
  ASSERT_TRUE(root.Execute({"run", "--help"}));
  EXPECT_EQ(out.str(),
            "Runs things.\n"
            "\n"
            "Usage:\n"
            "  tool run [flags]\n"
            "\n"
            "Examples:\n"
            "  tool run --mode fast\n"
            "\n"
            "Flags:\n"
            "      --dry                   only pretend (default true)\n"
            "  -h, --help                  help for run\n"
            "  -m, --mode string           how to run (default \"slow\")\n"
            "      --prop stringToString   a property\n"
            "                              written as key=value (default [])\n"
            "      --tag stringArray       a tag\n"
            "\n"
            "Global Flags:\n"
            "      --conf path   the path of the configuration\n");
}

// The hidden command is not listed, yet its 25-character name still sets the padding: "shown" is
// padded to 26 columns. A command with no action and no subcommands is not listed at all.
TEST(Help, HiddenCommandsAndEmptyGroupsAreNotListed) {
  Command root("tool");
  auto& shown = root.AddCommand(std::make_unique<Command>("shown"));
  shown.Short = "Shown";
  shown.RunE = [](Command&, const std::vector<std::string>&) { return core::Ok(); };
  auto& hidden = root.AddCommand(std::make_unique<Command>("a-rather-long-hidden-name"));
  hidden.Hidden = true;
  hidden.RunE = shown.RunE;
  root.AddCommand(std::make_unique<Command>("empty"));
  std::ostringstream out;
  root.SetOut(out);
  ASSERT_TRUE(root.Execute({}));
  EXPECT_EQ(out.str(),
            "Usage:\n"
            "  tool [command]\n"
            "\n"
            "Available Commands:\n"
            "  shown                     Shown\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for tool\n"
            "\n"
            "Use \"tool [command] --help\" for more information about a command.\n");
}

}  // namespace
}  // namespace velquarin::cli
