// Inputs the built program reads whole: standard input that cannot be read,
// and files and inputs without end, end the run with their error before
// anything is sent.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "machine.hpp"

namespace velquarin::e2e {
namespace {

struct Sql {
  std::string name;
  std::optional<std::string> api;  // the tree's VELQUARIN_API_VERSION
  std::vector<std::string> args;
};

const Sql kSqlCommands[] = {
    {"Create", std::nullopt, {"pipeline", "create", "--name", "p", "-"}},
    {"Update", std::nullopt, {"pipeline", "update", "pl-1", "-"}},
    {"Preview", std::nullopt, {"pipeline", "preview", "-"}},
    {"LegacyCreate", "v1alpha1", {"pipeline", "create", "--name", "p", "-"}},
    {"LegacyUpdate", "v1alpha1", {"pipeline", "update", "lpipe-1", "-"}},
};

TEST(InputsE2E, UnreadableStandardInputEndsTheRunWithItsError) {
  Machine m;
  const std::string directory = m.scratch.work + "/a-directory";
  std::filesystem::create_directory(directory);
  for (const Sql& command : kSqlCommands) {
    for (const bool closed : {false, true}) {
      SCOPED_TRACE(command.name + (closed ? " closed" : " directory"));
      m.platform.Server().ClearRequests();
      const Outcome outcome =
          RunProgram(m.Prepared({.args = command.args,
                                 .environment = {{"VELQUARIN_API_VERSION", command.api}},
                                 .stdinPath = directory,
                                 .closed = closed ? std::vector<int>{STDIN_FILENO} : std::vector<int>{}}));
      EXPECT_TRUE(
          RefusedWith(outcome, closed ? "read /dev/stdin: bad file descriptor" : "read /dev/stdin: is a directory"));
      EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{});
    }
  }
}

// A source without end is read up to the limit, then refused by name.
TEST(InputsE2E, WholeInputsBeyondTheLimitAreRefused) {
  Machine m;
  const std::string& zero = Devices().zero;
  const Outcome sql = RunProgram(m.Prepared({.args = {"pipeline", "preview", "-"}, .stdinPath = zero}));
  EXPECT_TRUE(RefusedWith(sql, "read /dev/stdin: file too large (more than 64 MiB)"));

  const Outcome document = m.Run({"connection", "apply", zero});
  EXPECT_TRUE(RefusedWith(document, "read " + zero + ": file too large (more than 64 MiB)"));

  const Outcome resource = m.Run({"stream", "get", "-f", zero});
  EXPECT_TRUE(RefusedWith(resource, "invalid argument \"" + zero + "\" for \"-f, --file\" flag: read " + zero +
                                        ": file too large (more than 64 MiB)"));
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{});
}

}  // namespace
}  // namespace velquarin::e2e
