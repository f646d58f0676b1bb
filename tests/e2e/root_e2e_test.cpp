/*
 * Checks the root command of the built program: the version flags, the VELQUARIN_API_VERSION check
 * that runs before any argument is parsed, and help for a bare run. It also covers where parser
 * errors go, a failed version write, and that runs which send nothing open no file but shared
 * libraries. Each test launches the program through RunProgram with arguments, environment and
 * optionally a redirected stdout or a wrapper command. It then checks the returned status and both
 * output streams.
 */
#include <string>

#include <gtest/gtest.h>

#include "run_program.hpp"

namespace velquarin::e2e {
namespace {

// The one line both version flags must print, and nothing else.
const std::string kVersionLine = std::string("velquarin version ") + VELQUARIN_VERSION + "\n";

TEST(ProgramE2E, VersionFlagPrintsOneLine) {
  for (const char* flag : {"--version", "-v"}) {
    // No value, an empty one and both lower-case versions all leave the version flags working.
    for (const std::optional<std::string>& api :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("v1alpha2"),
          std::optional<std::string>("v1alpha1")}) {
      const Outcome outcome = RunProgram({.args = {flag}, .environment = {{"VELQUARIN_API_VERSION", api}}});
      EXPECT_TRUE(Succeeded(outcome)) << flag;
      EXPECT_EQ(outcome.out, kVersionLine) << flag;
      EXPECT_EQ(outcome.err, "") << flag;
    }
  }
}

TEST(ProgramE2E, UnsupportedApiVersionStopsBeforeParsing) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"--help"}, {}}) {
    // The value's case matters: V1ALPHA2 is refused. With --version, --help or no arguments alike,
    // the run stops with only this line on stderr.
    const Outcome outcome = RunProgram({.args = args, .environment = {{"VELQUARIN_API_VERSION", "V1ALPHA2"}}});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "unsupported API version: V1ALPHA2\n");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(ProgramE2E, NoArgumentsPrintsTheRootHelp) {
  const Outcome help = RunProgram({.args = {"--help"}});
  const Outcome bare = RunProgram({.args = {}});
  EXPECT_TRUE(Succeeded(bare));
  EXPECT_EQ(bare.err, "");
  // A bare run prints the same text as --help, with nothing on stderr.
  EXPECT_EQ(bare.out, help.out);
  EXPECT_TRUE(Succeeded(help));
}

TEST(ProgramE2E, ParserErrorOnStderrWithUsageAndErrorLineOnStdout) {
  const Outcome outcome = RunProgram({.args = {"--bogus"}});
  EXPECT_EQ(outcome.status, 1);
  // The error line goes to stdout alone, while stderr repeats it followed by the usage.
  EXPECT_EQ(outcome.out, "Error: unknown flag: --bogus\n");
  EXPECT_TRUE(outcome.err.starts_with("Error: unknown flag: --bogus\nUsage:\n")) << outcome.err;
  EXPECT_NE(outcome.err.find("  -v, --version   version for velquarin\n"), std::string::npos) << outcome.err;
}

TEST(ProgramE2E, UnknownCommandPointsToHelp) {
  const Outcome outcome = RunProgram({.args = {"bogus"}});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "Error: unknown command \"bogus\" for \"velquarin\"\nRun 'velquarin --help' for usage.\n");
  EXPECT_EQ(outcome.out, "Error: unknown command \"bogus\" for \"velquarin\"\n");
}

TEST(ProgramE2E, FailedVersionWriteFailsTheRun) {
  // stdout points at a device that reports no space, so writing the version line fails. The run
  // exits 1, and stderr carries the error and the usage.
  const Outcome outcome = RunProgram({.args = {"--version"}, .stdoutPath = Devices().full});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.err.starts_with("Error: write /dev/stdout: no space left on device\nUsage:\n")) << outcome.err;
}

// Runs that send nothing read no file and map no TLS or HTTP library: the
// only files opened are the shared libraries the loader maps, and libcurl,
// libssl, libcrypto and the HTTP/2 library are not among them (they come with
// the first request, digest or certificate check). The dependency step installs strace, so this never skips there.
TEST(ProgramE2E, RunsThatSendNothingOpenNoFileAndNoHttpLibrary) {
  // strace must be present; its absence fails the test rather than skipping it.
  ASSERT_EQ(std::system("strace -V > /dev/null 2>&1"), 0) << "strace is not installed (make deps installs it)";
  const std::vector<std::vector<std::string>> runs = {{"--version"},
                                                      {"completion", "bash"},
                                                      {"completion", "zsh"},
                                                      {"completion", "fish"},
                                                      {"__complete", "connection", "get", "--"},
                                                      {"__complete", "completion", ""}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args.front() + " " + args.back());
    ScratchFiles scratch;
    const std::string trace = scratch.Path("trace");
    // -f follows child processes, -qq quiets strace's own messages, and only the three open calls
    // are traced into the file.
    const Outcome outcome =
        RunProgram({.args = args,
                    .environment = {{"ASAN_OPTIONS", "detect_leaks=0"}},
                    .wrapper = {"strace", "-f", "-qq", "-e", "trace=open,openat,openat2", "-o", trace}});
    ASSERT_TRUE(Succeeded(outcome));
    ASSERT_NE(outcome.out, "");
    if (args.front() == "--version") {
      EXPECT_EQ(outcome.out, kVersionLine);
    }
    std::istringstream lines(ReadWhole(trace));
    std::string line;
    int opened = 0;
    // opened counts every trace line, including those without a quoted path.
    for (; std::getline(lines, line); ++opened) {
      const auto open = line.find('"');
      // The path is the first quoted string on the line.
      const auto close = line.find('"', open + 1);
      if (open == std::string::npos || close == std::string::npos) continue;
      const std::string path = line.substr(open + 1, close - open - 1);
      const bool library = path.find(".so") != std::string::npos;
      const bool ownProcess = path.starts_with("/proc/self/");  // the sanitizers read their own maps
      EXPECT_TRUE(library || ownProcess) << "opened " << path;
      for (const char* late : {"libcurl", "libssl", "libcrypto", "libnghttp2"}) {
        EXPECT_EQ(path.find(late), std::string::npos) << "mapped " << path;
      }
    }
    // At least one line must be recorded, so an empty trace cannot pass vacuously.
    EXPECT_GT(opened, 0) << "the trace recorded nothing";
  }
}

}  // namespace
}  // namespace velquarin::e2e
