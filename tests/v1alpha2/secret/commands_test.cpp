#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/fs/os_fs.hpp"
#include "v1alpha2/group_shape.hpp"
#include "v1alpha2/secret/secret.hpp"

namespace velquarin::v1alpha2::secret {
namespace {

TEST(SecretGroup, HoldsItsSubcommandsInOrderWithTheirFlags) {
  const auto group = NewSecretCommand(util::fs::NewOsFs(), {});
  EXPECT_EQ(group->Name(), "secret");
  EXPECT_EQ(group->Aliases, std::vector<std::string>{"sec"});
  EXPECT_EQ(group->Short, "Manage secrets");
  EXPECT_FALSE(group->Runnable());

  // Text flags default to "" and have no shorthand.
  ExpectSubcommands(
      *group, {
                  {"create", {"new"}, "Create a new secret", true, true, {{"name", ""}, {"description", ""}}},
                  {"get <id>", {}, "Get a secret", true, true, {}},
                  {"update <id>", {}, "Update an existing secret", true, true, {{"name", ""}, {"description", ""}}},
                  {"list", {"ls"}, "List secrets", true, false, {}},
                  {"delete <id>", {"rm"}, "Delete a secret", false, true, {}},
                  {"write <id>",
                   {},
                   "Write a plaintext secret value",
                   false,
                   true,
                   {{"data-plane-base-url", ""}, {"value", ""}}},
              });
}

}  // namespace
}  // namespace velquarin::v1alpha2::secret
