#pragma once
// The shape of a command group's subcommands: use lines, aliases, short help,
// argument completion and flags, checked in order.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.hpp"

namespace velquarin::v1alpha2 {

struct SubcommandShape {
  std::string use;
  std::vector<std::string> aliases;
  std::string shortHelp;
  bool output;
  bool file;
  std::vector<std::pair<std::string, std::string>> ownFlags;  // name, default text
  bool fileNames = false;  // its argument completes to file names (the parser's default)
};

// Each subcommand has the override flags, --output and --file when said,
// and its own flags, without shorthand unless named in shorthands (by use
// line, then flag name), and no other flag.
using Shorthands = std::map<std::string, std::map<std::string, std::string>>;
inline void ExpectSubcommands(const cli::Command& group, const std::vector<SubcommandShape>& expected,
                              const Shorthands& shorthands = {}) {
  ASSERT_EQ(group.Commands().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const cli::Command& sub = *group.Commands()[i];
    const SubcommandShape& want = expected[i];
    SCOPED_TRACE(want.use);
    EXPECT_EQ(sub.Use, want.use);
    EXPECT_EQ(sub.Aliases, want.aliases);
    EXPECT_EQ(sub.Short, want.shortHelp);
    EXPECT_EQ(!sub.ValidArgsFunction, want.fileNames);
    std::set<std::string> names;
    for (const auto& flag : sub.Flags().Flags()) names.insert(flag->Name);
    std::set<std::string> wantNames = {"conf-file", "account", "base-url", "profile"};
    if (want.output) wantNames.insert("output");
    if (want.file) wantNames.insert("file");
    for (const auto& [name, def] : want.ownFlags) {
      wantNames.insert(name);
      const auto* flag = sub.Flags().Lookup(name);
      ASSERT_NE(flag, nullptr) << name;
      EXPECT_EQ(flag->DefValue, def) << name;
      std::string shorthand;
      if (const auto named = shorthands.find(want.use); named != shorthands.end()) {
        if (const auto letter = named->second.find(name); letter != named->second.end()) shorthand = letter->second;
      }
      EXPECT_EQ(flag->Shorthand, shorthand) << name;
    }
    EXPECT_EQ(names, wantNames);
  }
}

}  // namespace velquarin::v1alpha2
