/*
 * Checks the browser opener. OpenURL goes through a fixed list of launcher names in order, looks
 * each one up in the Path it is given, and runs the first executable it finds with the URL as its
 * only argument, without a shell. It reports a launcher's nonzero exit status or the absence of
 * every launcher. LookPath does the lookup for one name.
 */
#include "browser/browser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_dir.hpp"

namespace velquarin::browser {
namespace {

using velquarin::testing::ScratchDir;

// A launcher that records its arguments, one per line after their count, and
// exits with the given status.
std::string StandIn(const std::string& path, const std::string& record, int status = 0) {
  // The script writes $# and then each argument on its own line to the record, so the record shows
  // both how many arguments arrived and their exact text.
  return ScratchDir::Write(
      path, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record + "'\nexit " + std::to_string(status) + "\n", 0755);
}

TEST(Browser, RunsTheFirstLauncherFoundWithTheUrlAsItsOnlyArgument) {
  ScratchDir scratch;
  const std::string record = scratch.root + "/record";
  StandIn(scratch.root + "/late/xdg-open", record + ".late");
  StandIn(scratch.root + "/early/wslview", record);
  // An xdg-open that cannot be run is passed over.
  ScratchDir::Write(scratch.root + "/early/xdg-open", "not a program", 0644);
  const Browser browser{.Path = scratch.root + "/early:" + scratch.root + "/late"};

  // The URL holds &, ;, $(...) and quotes. Had a shell seen it, the record would show more than
  // one argument, or touch would create a file in the working directory.
  const std::string url = "https://auth.velquarin.example/authorize?a=1&b=2;c=$(touch pwned)&d='x y'";
  ASSERT_TRUE(browser.OpenURL(url));
  EXPECT_EQ(ScratchDir::Read(record + ".late"), "1\n" + url + "\n") << "xdg-open comes first, wherever it is";
  EXPECT_EQ(ScratchDir::Read(record), "");
  EXPECT_FALSE(std::ifstream(scratch.work + "/pwned").good()) << "the URL reached a shell";
}

TEST(Browser, FailsWhenTheLauncherFailsOrNoneIsFound) {
  ScratchDir scratch;
  StandIn(scratch.root + "/bin/x-www-browser", scratch.root + "/record", 3);
  auto failed = Browser{.Path = scratch.root + "/bin"}.OpenURL("https://example/");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "x-www-browser: exit status 3");
  // Both a directory with no launchers and an empty Path give the same not-found message; an empty
  // Path does not search the working directory.
  for (const std::string& nothing : {scratch.root + "/empty", std::string()}) {
    auto missing = Browser{.Path = nothing}.OpenURL("https://example/");
    ASSERT_FALSE(missing) << nothing;
    EXPECT_EQ(missing.error().message(),
              "no browser launcher found in $PATH (tried xdg-open, x-www-browser, www-browser, wslview)");
  }
}

TEST(Browser, LookPathSkipsDirectoriesAndUsesTheWorkingDirectoryForEmptyEntries) {
  ScratchDir scratch;  // the working directory is scratch.work
  // A directory named like the program does not count as a match.
  std::filesystem::create_directories(scratch.root + "/a/www-browser");
  StandIn(scratch.root + "/b/www-browser", scratch.root + "/record");
  StandIn(scratch.work + "/www-browser", scratch.root + "/record");
  EXPECT_EQ(LookPath("www-browser", scratch.root + "/a:" + scratch.root + "/b"), scratch.root + "/b/www-browser");
  // An empty entry between colons means the working directory, which is searched before b, and the
  // result comes back as the relative path ./www-browser.
  EXPECT_EQ(LookPath("www-browser", scratch.root + "/a::" + scratch.root + "/b"), "./www-browser");
  EXPECT_EQ(LookPath("www-browser", scratch.root + "/a"), "");
  EXPECT_EQ(LookPath("www-browser", ""), "");
}

}  // namespace
}  // namespace velquarin::browser
