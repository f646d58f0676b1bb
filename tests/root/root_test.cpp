#include "root/root.hpp"

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

namespace velquarin::root {
namespace {

// Trees of one marker command each, so that the choice shows in the result.
CommandTrees MarkerTrees() {
  auto tree = [](std::string name) {
    return [name](const util::fs::FileSystemPtr&) {
      std::vector<std::unique_ptr<cli::Command>> commands;
      commands.push_back(std::make_unique<cli::Command>(name));
      commands.back()->Short = "marker";
      commands.back()->RunE = [](cli::Command&, const std::vector<std::string>&) { return core::Ok(); };
      return commands;
    };
  };
  return {.V1alpha2 = tree("current"), .V1alpha1 = tree("legacy")};
}

class RootCommandTest : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("VELQUARIN_API_VERSION"); }
};

TEST_F(RootCommandTest, ApiVersionChoosesTheTree) {
  struct Case {
    std::optional<std::string> variable;
    std::string command;
  };
  for (const Case& c :
       std::vector<Case>{{std::nullopt, "current"}, {"", "current"}, {"v1alpha2", "current"}, {"v1alpha1", "legacy"}}) {
    if (c.variable) {
      setenv("VELQUARIN_API_VERSION", c.variable->c_str(), 1);
    } else {
      unsetenv("VELQUARIN_API_VERSION");
    }
    auto root = NewRootCommand(nullptr, MarkerTrees());
    ASSERT_TRUE(root) << c.variable.value_or("<unset>");
    ASSERT_EQ((*root)->Commands().size(), 1u);
    EXPECT_EQ((*root)->Commands().front()->Name(), c.command);
    EXPECT_EQ((*root)->Name(), "velquarin");
  }
}

TEST_F(RootCommandTest, OtherApiVersionsAreRefusedAsGiven) {
  for (const char* value : {"V1ALPHA2", "v1alpha3", " v1alpha2"}) {
    setenv("VELQUARIN_API_VERSION", value, 1);
    auto root = NewRootCommand(nullptr, MarkerTrees());
    ASSERT_FALSE(root) << value;
    EXPECT_EQ(root.error().message(), std::string("unsupported API version: ") + value);
  }
}

TEST_F(RootCommandTest, ATreeThatCannotBeBuiltIsTheError) {
  setenv("VELQUARIN_API_VERSION", "v1alpha1", 1);
  CommandTrees trees = MarkerTrees();
  trees.V1alpha1 = [](const util::fs::FileSystemPtr&) -> core::Result<std::vector<std::unique_ptr<cli::Command>>> {
    return core::Fail("unable to mark flag name as required: no such flag -name");
  };
  auto root = NewRootCommand(nullptr, trees);
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error().message(), "unable to mark flag name as required: no such flag -name");

  unsetenv("VELQUARIN_API_VERSION");
  EXPECT_TRUE(NewRootCommand(nullptr, trees)) << "the other tree is not built";
}

TEST_F(RootCommandTest, VersionFlagPrintsTheBuildsTag) {
  auto root = NewRootCommand(nullptr, MarkerTrees());
  ASSERT_TRUE(root);
  std::ostringstream out;
  (*root)->SetOut(out);
  ASSERT_TRUE((*root)->Execute({"--version"}));
  EXPECT_EQ(out.str(), std::string("velquarin version ") + VELQUARIN_VERSION + "\n");
}

TEST_F(RootCommandTest, HelpListsTheTreesCommands) {
  auto root = NewRootCommand(nullptr, MarkerTrees());
  ASSERT_TRUE(root);
  std::ostringstream out;
  (*root)->SetOut(out);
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
