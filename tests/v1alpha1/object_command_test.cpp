/*
 * Checks that MarkFlagsRequired marks the named flags in order and stops at the first name that
 * has no flag, returning an error that names it. Flags before that name stay marked, later ones
 * are left untouched, and a later call can still mark them.
 */
#include "v1alpha1/object_command.hpp"

#include <gtest/gtest.h>

namespace velquarin::v1alpha1 {
namespace {

TEST(MarkFlagsRequiredTest, AFlagThatIsNotDefinedIsAnErrorValue) {
  cli::Command command("create");
  command.Flags().String("name", "", "", "a name");
  command.Flags().String("type", "", "", "a type");

  auto marked = MarkFlagsRequired(command, {"name", "missing", "type"});
  ASSERT_FALSE(marked);
  EXPECT_EQ(marked.error().message(), "unable to mark flag missing as required: no such flag -missing");
  EXPECT_TRUE(command.Flags().Lookup("name")->Required);
  EXPECT_FALSE(command.Flags().Lookup("type")->Required) << "marking stops at the first failure";

  ASSERT_TRUE(MarkFlagsRequired(command, {"type"}));
  EXPECT_TRUE(command.Flags().Lookup("type")->Required);
}

}  // namespace
}  // namespace velquarin::v1alpha1
