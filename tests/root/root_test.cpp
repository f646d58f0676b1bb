/*
 * Tests NewRootCommand, which chooses one tree of CommandTrees by the environment's ApiVersion,
 * builds only that tree over the file system and environment it is given, and puts its commands
 * under a root named velquarin. The first tests pass marker trees of one command each, so the
 * chosen tree shows in the root's single child. One test leaves out the trees argument to check
 * the program's own command lists per version. The last tests drive the root through Execute with
 * its output sent to a string stream, checking the version flag and the help text.
 */
#include "root/root.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "util/fs/os_fs.hpp"

namespace velquarin::root {
namespace {

// Trees of one marker command each, so that the choice shows in the result.
CommandTrees MarkerTrees() {
  // Returns a factory with the tree signature that ignores the file system and environment; `name`
  // is captured by value so each built command keeps it after MarkerTrees returns.
  auto tree = [](std::string name) {
    return [name](const util::fs::FileSystemPtr&, const appconfig::Environment&) {
      std::vector<std::unique_ptr<cli::Command>> commands;
      commands.push_back(std::make_unique<cli::Command>(name));
      // This Short text is what the help test expects beside the command name, as "current
      // marker".
      commands.back()->Short = "marker";
      commands.back()->RunE = [](cli::Command&, const std::vector<std::string>&) { return core::Ok(); };
      return commands;
    };
  };
  // Designated initializers must follow declaration order, so V1alpha2 comes before V1alpha1 in
  // CommandTrees; the newer tree is marked "current" and the older one "legacy".
  return {.V1alpha2 = tree("current"), .V1alpha1 = tree("legacy")};
}

// Only ApiVersion is set; every other Environment field keeps its default value.
appconfig::Environment WithApiVersion(std::string version) { return {.ApiVersion = std::move(version)}; }

TEST(RootCommandTest, ApiVersionChoosesTheTree) {
  struct Case {
    std::string version;  // "" when unset
    std::string command;
  };
  // An unset version and "v1alpha2" both pick the V1alpha2 tree, so the default is the newest
  // tree.
  for (const Case& c : std::vector<Case>{{"", "current"}, {"v1alpha2", "current"}, {"v1alpha1", "legacy"}}) {
    // A null file system is enough here because the marker factories never use it.
    auto root = NewRootCommand(nullptr, WithApiVersion(c.version), MarkerTrees());
    ASSERT_TRUE(root) << c.version;
    ASSERT_EQ((*root)->Commands().size(), 1u);
    EXPECT_EQ((*root)->Commands().front()->Name(), c.command);
    EXPECT_EQ((*root)->Name(), "velquarin");
  }
}

TEST(RootCommandTest, OtherApiVersionsAreRefusedAsGiven) {
  // Matching is exact: a different case, an unknown version or a leading blank are all refused,
  // and the message repeats the value unchanged, blank included.
  for (const char* value : {"V1ALPHA2", "v1alpha3", " v1alpha2"}) {
    auto root = NewRootCommand(nullptr, WithApiVersion(value), MarkerTrees());
    ASSERT_FALSE(root) << value;
    EXPECT_EQ(root.error().message(), std::string("unsupported API version: ") + value);
  }
}

TEST(RootCommandTest, ATreeThatCannotBeBuiltIsTheError) {
  CommandTrees trees = MarkerTrees();
  // Only the V1alpha1 factory fails, and its error becomes the root's error with the same message.
  trees.V1alpha1 = [](const util::fs::FileSystemPtr&,
                      const appconfig::Environment&) -> core::Result<std::vector<std::unique_ptr<cli::Command>>> {
    return core::Fail("unable to mark flag name as required: no such flag -name");
  };
  auto root = NewRootCommand(nullptr, WithApiVersion("v1alpha1"), trees);
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error().message(), "unable to mark flag name as required: no such flag -name");

  // An empty version picks V1alpha2, so the failing V1alpha1 factory is never called: a tree is
  // built only when it is chosen.
  EXPECT_TRUE(NewRootCommand(nullptr, WithApiVersion(""), trees)) << "the other tree is not built";
}

TEST(RootCommandTest, TheTreeIsBuiltOverTheFilesAndEnvironmentGiven) {
  const util::fs::FileSystemPtr fs = util::fs::NewOsFs();
  util::fs::FileSystemPtr seenFs;
  std::string seenHome;
  CommandTrees trees = MarkerTrees();
  // The init capture copies the original marker factory before the assignment replaces it, so the
  // wrapper can record its arguments and still return the marker command.
  trees.V1alpha2 = [&, marker = trees.V1alpha2](const util::fs::FileSystemPtr& given,
                                                const appconfig::Environment& env) {
    seenFs = given;
    seenHome = env.Home;
    return marker(given, env);
  };
  // Only Home is set, so ApiVersion is empty and the wrapped V1alpha2 factory is the one that
  // runs.
  ASSERT_TRUE(NewRootCommand(fs, {.Home = "/home/ada"}, trees));
  // The same shared pointer reaches the factory, not a copy of the file system.
  EXPECT_EQ(seenFs, fs);
  EXPECT_EQ(seenHome, "/home/ada");
}

TEST(RootCommandTest, TheProgramsTreesFollowTheVersion) {
  struct Case {
    std::string version;
    std::vector<std::string> commands;
  };
  // The vectors are compared in order: the default tree adds secret and completion after the five
  // commands it shares with v1alpha1.
  for (const Case& c : {Case{"", {"config", "connection", "login", "pipeline", "stream", "secret", "completion"}},
                        Case{"v1alpha1", {"config", "connection", "login", "pipeline", "stream"}}}) {
    // With no trees argument the program's own trees are built, here over a real file system from
    // NewOsFs.
    auto root = NewRootCommand(util::fs::NewOsFs(), WithApiVersion(c.version));
    ASSERT_TRUE(root) << c.version;
    std::vector<std::string> names;
    for (const auto& command : (*root)->Commands()) names.push_back(command->Name());
    EXPECT_EQ(names, c.commands) << c.version;
  }
}

TEST(RootCommandTest, VersionFlagPrintsTheBuildsTag) {
  // An empty environment selects the V1alpha2 marker tree.
  auto root = NewRootCommand(nullptr, {}, MarkerTrees());
  ASSERT_TRUE(root);
  std::ostringstream out;
  (*root)->SetOut(out);
  ASSERT_TRUE((*root)->Execute({"--version"}));
  // VELQUARIN_VERSION is a macro string given to the build, so the expected line follows whatever
  // tag the build was made with.
  EXPECT_EQ(out.str(), std::string("velquarin version ") + VELQUARIN_VERSION + "\n");
}

TEST(RootCommandTest, HelpListsTheTreesCommands) {
  auto root = NewRootCommand(nullptr, {}, MarkerTrees());
  ASSERT_TRUE(root);
  std::ostringstream out;
  (*root)->SetOut(out);
  // With no arguments, the root prints its usage to the output set above and still succeeds.
  ASSERT_TRUE((*root)->Execute({}));
  EXPECT_EQ(out.str(),
            "Usage:\n"
            "  velquarin [command]\n"
            "\n"
            "Available Commands:\n"
            "  current     marker\n"
            "\n"
            "Flags:\n"
            "  -h, --help      help for velquarin\n"
            "  -v, --version   version for velquarin\n"
            "\n"
            "Use \"velquarin [command] --help\" for more information about a command.\n");
}

}  // namespace
}  // namespace velquarin::root
