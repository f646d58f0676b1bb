#pragma once
// The shape of a command group's subcommands: use lines, aliases, short help,
// argument completion and flags, checked in order.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.hpp"

namespace velquarin::v1alpha2 {

struct FlagShape {
  std::string name, defaultText, shorthand;
};

struct SubcommandShape {
  std::string use;
  std::vector<std::string> aliases;
  std::string shortHelp;
  bool output;
  bool file;
  std::vector<FlagShape> ownFlags;
};

// Each subcommand has the override flags, --output and --file when said,
// and its own flags with their shorthands, and no other flag.
inline void ExpectSubcommands(const cli::Command& group, const std::vector<SubcommandShape>& expected) {
  ASSERT_EQ(group.Commands().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const cli::Command& sub = *group.Commands()[i];
    const SubcommandShape& want = expected[i];
    SCOPED_TRACE(want.use);
    EXPECT_EQ(sub.Use, want.use);
    EXPECT_EQ(sub.Aliases, want.aliases);
    EXPECT_EQ(sub.Short, want.shortHelp);
    EXPECT_TRUE(sub.ValidArgsFunction);
    std::set<std::string> names;
    for (const auto& flag : sub.Flags().Flags()) names.insert(flag->Name);
    std::set<std::string> wantNames = {"conf-file", "account", "base-url", "profile"};
    if (want.output) wantNames.insert("output");
    if (want.file) wantNames.insert("file");
    for (const auto& own : want.ownFlags) {
      wantNames.insert(own.name);
      const auto* flag = sub.Flags().Lookup(own.name);
      ASSERT_NE(flag, nullptr) << own.name;
      EXPECT_EQ(flag->DefValue, own.defaultText) << own.name;
      EXPECT_EQ(flag->Shorthand, own.shorthand) << own.name;
    }
    EXPECT_EQ(names, wantNames);
  }
}

}  // namespace velquarin::v1alpha2
