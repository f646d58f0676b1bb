#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "util/fs/os_fs.hpp"
#include "v1alpha2/secret/secret.hpp"

namespace velquarin::v1alpha2::secret {
namespace {

struct Shape {
  std::string use;
  std::vector<std::string> aliases;
  std::string shortHelp;
  std::set<std::string> ownFlags;  // beyond the override flags
};

TEST(SecretGroup, SubcommandsInOrderWithTheirFlags) {
  const auto group = NewSecretCommand(util::fs::NewOsFs());
  EXPECT_EQ(group->Name(), "secret");
  EXPECT_EQ(group->Aliases, std::vector<std::string>{"sec"});
  EXPECT_EQ(group->Short, "Manage secrets");
  EXPECT_FALSE(group->Runnable());

  const std::vector<Shape> expected = {
      {"create", {"new"}, "Create a new secret", {"file", "output", "name", "description"}},
      {"get <id>", {}, "Get a secret", {"file", "output"}},
      {"update <id>", {}, "Update an existing secret", {"file", "output", "name", "description"}},
      {"list", {"ls"}, "List secrets", {"output"}},
      {"delete <id>", {"rm"}, "Delete a secret", {"file"}},
      {"write <id>", {}, "Write a plaintext secret value", {"file", "data-plane-base-url", "value"}},
  };
  ASSERT_EQ(group->Commands().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const cli::Command& sub = *group->Commands()[i];
    const Shape& want = expected[i];
    SCOPED_TRACE(want.use);
    EXPECT_EQ(sub.Use, want.use);
    EXPECT_EQ(sub.Aliases, want.aliases);
    EXPECT_EQ(sub.Short, want.shortHelp);
    EXPECT_TRUE(sub.ValidArgsFunction);
    std::set<std::string> names;
    for (const auto& flag : sub.Flags().Flags()) names.insert(flag->Name);
    std::set<std::string> wantNames = {"conf-file", "account", "base-url", "profile"};
    wantNames.insert(want.ownFlags.begin(), want.ownFlags.end());
    EXPECT_EQ(names, wantNames);
    for (const char* textFlag : {"name", "description", "value", "data-plane-base-url"}) {
      if (const auto* flag = sub.Flags().Lookup(textFlag)) {
        EXPECT_EQ(flag->Shorthand, "") << textFlag;
        EXPECT_EQ(flag->DefValue, "") << textFlag;
      }
    }
  }
}

}  // namespace
}  // namespace velquarin::v1alpha2::secret
