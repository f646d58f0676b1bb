// The program's files as a user, a hostile environment and other runs meet
// them: targets that are no regular file, runs at the same time, and a stop
// signal in the middle of a rewrite.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "expired_session.hpp"
#include "held_lock.hpp"
#include "machine.hpp"
#include "run_program.hpp"
#include "support/scratch_dir.hpp"

namespace velquarin::e2e {
namespace {

using velquarin::testing::RefreshTokenPolicy;
using velquarin::testing::ScratchDir;

constexpr const char* kTwoProfiles =
    "version: 1.0.0\nactive-profile: e2e\nprofiles:\n    e2e:\n        account: acme\n    other:\n"
    "        account: beta\n";

bool HasTemporaryFile(const std::string& dir) {
  const auto names = ScratchDir::Names(dir);
  return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.find(".tmp") != n.npos; });
}

// The session's profile with the data plane's address given too, so that a
// pipeline preview sends its first request (and refreshes) once it has begun.
void WriteProfileWithDataPlane(ExpiredSession& session) {
  ScratchDir::Write(session.scratch.home + "/.velquarin/config",
                    "version: 1.0.0\nactive-profile: e2e\nprofiles:\n    e2e:\n        account: acme\n"
                    "        base-url: " +
                        session.platform.Url() + "\n        data-plane-base-url: " + session.platform.Url() + "\n",
                    0600);
}

// Every entry below dir, with a file's content, to see that a run changed nothing there.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = std::filesystem::relative(entry.path(), dir).string();
    tree[name] = entry.is_directory() ? "(folder)" : ScratchDir::Read(entry.path().string());
  }
  return tree;
}

// A device node, a named pipe with a reader and the program's own standard
// output (a pipe) as the file config setup writes: each is written into and
// stays what it was, with nothing put beside it.
TEST(FilesE2E, SetupWritesIntoWhatIsNoRegularFile) {
  Machine m;
  const std::string dir = m.scratch.root + "/odd";
  std::filesystem::create_directories(dir);

  UnreadPipe fifo;
  const auto fifoBefore = ScratchDir::Identity(fifo.Path());
  const Outcome toFifo = m.Run({"config", "setup", "acme", "-o", fifo.Path(), "--force"});
  const std::string read = fifo.Drain();
  ASSERT_TRUE(Succeeded(toFifo));
  EXPECT_TRUE(read.starts_with("# Velquarin configuration file.\n")) << read;
  EXPECT_TRUE(read.ends_with("profiles:\n  default:\n    account: acme\n")) << read;
  EXPECT_EQ(ScratchDir::Identity(fifo.Path()), fifoBefore) << "the pipe was replaced";
  EXPECT_EQ(ScratchDir::Names(std::filesystem::path(fifo.Path()).parent_path()), std::vector<std::string>{"fifo"});

  UnreadPipe stdoutPipe;
  const Outcome toStdout = m.RunTo({"config", "setup", "acme", "-o", "/dev/stdout", "--force"}, stdoutPipe.Path());
  const std::string printed = stdoutPipe.Drain();
  ASSERT_TRUE(Succeeded(toStdout));
  EXPECT_TRUE(printed.starts_with("# Velquarin configuration file.\n")) << printed;
  EXPECT_TRUE(printed.ends_with("    account: acme\nGenerated file: /dev/stdout\n")) << printed;

  const std::string node = dir + "/null";
  if (const int err = velquarin::testing::MakeCharacterNode(node, 1, 3); err != 0)
    GTEST_SKIP() << "mknod: " << std::strerror(err);
  const auto nodeBefore = ScratchDir::Identity(node);
  const Outcome toNode = m.Run({"config", "setup", "acme", "-o", node, "--force"});
  ASSERT_TRUE(Succeeded(toNode));
  EXPECT_EQ(toNode.out, "Generated file: " + node + "\n");
  EXPECT_EQ(ScratchDir::Identity(node), nodeBefore) << "the node was replaced";
  EXPECT_EQ(ScratchDir::Names(dir), std::vector<std::string>{"null"});
}

// Config setup told to write to its own standard output, by any of the
// names it has, writes through it where it stands: into a file the shell
// opened with > or >>, what the file held before (with >>), the template and
// then the notice, which the configuration reads as up to the notice.
TEST(FilesE2E, SetupIntoStandardOutputWritesWhereTheOutputStands) {
  Machine m;
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const std::string link = m.scratch.root + "/to-stdout";
  std::filesystem::create_symlink("/dev/stdout", link);
  const std::string file = m.scratch.root + "/out.yaml";
  const std::string earlier = "# kept from before\n";
  const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)\n)");
  for (const std::string redirect : {">", ">>"}) {
    for (const std::string& path :
         {std::string("/dev/stdout"), std::string("/dev/fd/1"), std::string("/proc/self/fd/1"), link}) {
      SCOPED_TRACE(redirect + " " + path);
      ScratchDir::Write(file, earlier, 0600);
      const Outcome outcome =
          RunProgram(m.Prepared({.args = {"config", "setup", "acme", "-o", path, "--force"},
                                 .wrapper = {"sh", "-c", "exec \"$@\" " + redirect + " \"$0\"", file}}));
      ASSERT_TRUE(Succeeded(outcome));
      const std::string written = ScratchDir::Read(file);
      EXPECT_EQ(std::regex_replace(written, time, "<time>\n"),
                (redirect == ">>" ? earlier : "") + "# Velquarin configuration file.\n#\n# Generated by " +
                    user->pw_name +
                    ", <time>\n\nversion: 1.0.0\nactive-profile: default\n\nprofiles:\n  default:\n"
                    "    account: acme\nGenerated file: " +
                    path + "\n");
      const YAML::Node read = YAML::Load(written.substr(0, written.find("Generated file: ")));
      EXPECT_EQ(read["profiles"]["default"]["account"].as<std::string>(), "acme");
    }
  }
}

// Config setup refuses an existing file without --force, a folder, and a
// path below a file before it makes a folder or takes a lock: the folder it
// was pointed into is left exactly as it was.
TEST(FilesE2E, ARefusedSetupLeavesTheFolderAsItWas) {
  Machine m;
  const std::string dir = m.scratch.root + "/place";
  ScratchDir::Write(dir + "/config", kTwoProfiles, 0600);
  ScratchDir::Write(dir + "/file", "no folder\n", 0600);
  std::filesystem::create_directories(dir + "/folder");
  const auto before = Tree(dir);
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-o", dir + "/config"}, "refusing to overwrite config " + dir + "/config: use --force if you mean it"},
      {{"-o", dir + "/folder"}, "refusing to overwrite config " + dir + "/folder: use --force if you mean it"},
      {{"-o", dir + "/folder", "--force"}, "open " + dir + "/folder: is a directory"},
      {{"-o", dir + "/file/config"}, "stat " + dir + "/file/config: not a directory"},
      {{"-o", dir + "/file/config", "--force"}, "stat " + dir + "/file/config: not a directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"config", "setup", "acme"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_TRUE(RefusedWith(m.Run(args), c.error));
    EXPECT_EQ(Tree(dir), before);
  }
}

// Profile activate through --conf-file naming a pipe: the configuration is
// read from it, and the changed one written back into it.
TEST(FilesE2E, ActivateWritesBackIntoThePipeItReadFrom) {
  Machine m;
  const std::string fifo = m.scratch.root + "/conf-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Process activate(m.Prepared({.args = {"config", "profile", "activate", "other", "--conf-file", fifo}}));
  // The program's reading end opens first; then the file goes in whole.
  int in = -1;
  for (int i = 0; i < 1000 && in < 0; ++i) {
    in = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (in < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(in, 0) << "the program never opened " << fifo;
  const std::string text = kTwoProfiles;
  EXPECT_EQ(::write(in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // A reading end of the test's own, so that what comes back waits in the pipe.
  const int out = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(out, 0);
  ::close(in);
  // A program that read the pipe again would wait for a writer for ever.
  const Outcome outcome = activate.WaitAtMost(std::chrono::seconds(30));
  ::fcntl(out, F_SETFL, 0);
  std::string written;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<std::size_t>(n));
  ::close(out);

  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(written,
            "version: 1.0.0\nactive-profile: other\nprofiles:\n    e2e:\n        account: acme\n    other:\n"
            "        account: beta\n");
  EXPECT_TRUE(S_ISFIFO(ScratchDir::Identity(fifo).mode));
}

// Thirty-two runs started together with the same expired token, against a
// token endpoint that rotates refresh tokens and ends the session when a spent
// one comes back: one run refreshes, the others wait for its tokens and use
// them, and every run succeeds.
TEST(FilesE2E, ConcurrentRunsWithOneExpiredTokenRefreshItOnce) {
  constexpr int kRuns = 32;
  testing::PlatformOptions options;
  options.access_tokens = {};
  options.oauth.refresh_policy = RefreshTokenPolicy::kRotate;
  options.oauth.detect_reuse = true;
  ExpiredSession session(options);
  ASSERT_TRUE(session.tls);

  for (const Outcome& outcome : session.RunTogether(kRuns, {"connection", "list"})) EXPECT_TRUE(Succeeded(outcome));

  EXPECT_EQ(session.TokenRequests().size(), 1U);
  const YAML::Node stored = YAML::LoadFile(session.AuthPath())["tokens"]["e2e"];
  EXPECT_EQ(stored["access_token"].as<std::string>(), "access-token-0001");
  EXPECT_TRUE(session.platform.OAuth().AcceptsRefreshToken(stored["refresh_token"].as<std::string>()));
  for (const auto& r : session.platform.Requests()) {
    if (r.path != "/oauth/token") {
      EXPECT_EQ(r.header.Get("Authorization"), "Bearer access-token-0001") << r.path;
    }
  }
}

// Gives the session's configuration a second profile, "other"; the folder
// of its files.
std::string WriteTwoProfiles(ExpiredSession& session) {
  const std::string dir = session.scratch.home + "/.velquarin";
  ScratchDir::Write(dir + "/config",
                    "version: 1.0.0\nactive-profile: e2e\nprofiles:\n    e2e:\n        account: acme\n"
                    "        base-url: " +
                        session.platform.Url() + "\n    other:\n        account: beta\n",
                    0600);
  return dir;
}

// A stop signal sent while a file is replaced, at the sync of the temporary
// file or at its rename, takes effect only once the rename is done: the run
// ends by the signal, the file holds the new content and no temporary file is
// left. A refresh's new tokens are therefore never lost with a spent refresh
// token in the file.
TEST(FilesE2E, AStopDuringARewriteTakesEffectAfterTheRename) {
  struct Command {
    std::string name;
    std::vector<std::string> args;
    std::function<void(const std::string& file, testing::StatefulPlatform&)> check;
  };
  const Command commands[] = {
      {"refresh",
       {"connection", "list"},
       [](const std::string& file, testing::StatefulPlatform& platform) {
         const YAML::Node stored = YAML::LoadFile(file)["tokens"]["e2e"];
         EXPECT_EQ(stored["access_token"].as<std::string>(), "access-token-0001");
         EXPECT_EQ(stored["refresh_token"].as<std::string>(), "refresh-token-0001");
         EXPECT_TRUE(platform.OAuth().AcceptsRefreshToken("refresh-token-0001"));
       }},
      {"setup",
       {"config", "setup", "fresh", "--force"},
       [](const std::string& file, testing::StatefulPlatform&) {
         EXPECT_TRUE(ScratchDir::Read(file).ends_with("    account: fresh\n")) << ScratchDir::Read(file);
       }},
      {"activate",
       {"config", "profile", "activate", "other"},
       [](const std::string& file, testing::StatefulPlatform&) {
         EXPECT_TRUE(ScratchDir::Read(file).starts_with("version: 1.0.0\nactive-profile: other\n"))
             << ScratchDir::Read(file);
       }},
  };
  const std::string preload = std::string(VELQUARIN_STOP_IN_REWRITE_DIR) + "/libstop-in-rewrite.so.1";
  for (const Command& command : commands) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      for (const char* step : {"fsync", "rename"}) {
        SCOPED_TRACE(command.name + ", " + strsignal(signal) + " at " + step);
        ExpiredSession session(ExpiredSession::Rotating());
        ASSERT_TRUE(session.tls);
        const std::string dir = WriteTwoProfiles(session);
        std::vector<std::string> args = command.args;
        // Setup writes where the user database's home is; here, into this home.
        if (command.name == "setup") args.insert(args.end(), {"-o", dir + "/config"});

        Environment environment = session.tls->Environment();
        environment["LD_PRELOAD"] = preload;
        // The preloaded library comes before the sanitizer's runtime.
        environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
        environment["VELQUARIN_STOP_AT"] = step;
        environment["VELQUARIN_STOP_SIGNAL"] = std::to_string(signal);
        const Outcome outcome = session.Run(args, environment);

        EXPECT_EQ(outcome.signal, signal) << "status " << outcome.status << ": " << outcome.out << outcome.err;
        command.check(dir + (command.name == "refresh" ? "/auth" : "/config"), session.platform);
        EXPECT_FALSE(HasTemporaryFile(dir)) << ::testing::PrintToString(ScratchDir::Names(dir));
      }
    }
  }
}

// A hangup that arrives while a pipeline preview stores the tokens its
// refresh got takes effect after the rename, as in every other run: the
// preview's own threads must not take it early and lose the rotated token.
TEST(FilesE2E, AHangupWhileAPreviewStoresRefreshedTokensWaitsForTheRename) {
  const std::string preload = std::string(VELQUARIN_STOP_IN_REWRITE_DIR) + "/libstop-in-rewrite.so.1";
  for (const char* step : {"fsync", "rename"}) {
    SCOPED_TRACE(step);
    ExpiredSession session(ExpiredSession::Rotating());
    ASSERT_TRUE(session.tls);
    WriteProfileWithDataPlane(session);
    Environment environment = session.tls->Environment();
    environment["LD_PRELOAD"] = preload;
    environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    environment["VELQUARIN_STOP_AT"] = step;
    environment["VELQUARIN_STOP_SIGNAL"] = std::to_string(SIGHUP);
    const Outcome outcome = session.Run({"pipeline", "preview", "SELECT 1"}, environment);

    EXPECT_EQ(outcome.signal, SIGHUP) << "status " << outcome.status << ": " << outcome.out << outcome.err;
    const YAML::Node stored = YAML::LoadFile(session.AuthPath())["tokens"]["e2e"];
    EXPECT_EQ(stored["refresh_token"].as<std::string>(), "refresh-token-0001");
    EXPECT_TRUE(session.platform.OAuth().AcceptsRefreshToken("refresh-token-0001"));
    EXPECT_FALSE(HasTemporaryFile(session.scratch.home + "/.velquarin"));
  }
}

// A run that finds a file's lock held by another run waits for it, says so
// on standard error after about a second, and goes on once the lock is free;
// Ctrl-C ends the wait at once, leaving the file as it was.
TEST(FilesE2E, ARunWaitingForALockSaysSoAndGoesOnWhenItIsFree) {
  struct Command {
    std::string name;
    std::vector<std::string> args;
    std::string file;  // below .velquarin
    std::function<bool(const std::string& text)> changed;
  };
  const Command commands[] = {
      {"refresh",
       {"connection", "list"},
       "auth",
       [](const std::string& text) { return text.find("access-token-0001") != std::string::npos; }},
      {"activate",
       {"config", "profile", "activate", "other"},
       "config",
       [](const std::string& text) { return text.find("active-profile: other") != std::string::npos; }},
      {"setup --force",
       {"config", "setup", "fresh", "--force", "-o", "@config"},
       "config",
       [](const std::string& text) { return text.ends_with("    account: fresh\n"); }},
  };
  for (const Command& command : commands) {
    for (const bool interrupted : {false, true}) {
      SCOPED_TRACE(command.name + (interrupted ? ", interrupted" : ", lock released"));
      ExpiredSession session(ExpiredSession::Rotating());
      ASSERT_TRUE(session.tls);
      const std::string dir = WriteTwoProfiles(session);
      const std::string file = dir + "/" + command.file;
      const std::string before = ScratchDir::Read(file);
      std::vector<std::string> args = command.args;
      for (std::string& arg : args) {
        if (arg.starts_with('@')) arg = dir + "/" + arg.substr(1);
      }
      HeldLock held(file);
      Process run({.args = args, .environment = session.ProgramEnvironment()});
      ASSERT_TRUE(run.AwaitErr(WaitingLine(file), std::chrono::seconds(20)));
      EXPECT_EQ(ScratchDir::Read(file), before) << "written while another run held the lock";
      if (interrupted) {
        run.Signal(SIGINT);
        const Outcome outcome = run.WaitAtMost(std::chrono::seconds(1));
        EXPECT_EQ(outcome.signal, SIGINT) << outcome.out << outcome.err;
        EXPECT_EQ(ScratchDir::Read(file), before);
        EXPECT_TRUE(session.TokenRequests().empty());
      } else {
        held.Release();
        const Outcome outcome = run.WaitAtMost(std::chrono::seconds(30));
        EXPECT_TRUE(Succeeded(outcome));
        EXPECT_EQ(outcome.err, WaitingLine(file)) << "one line";
        EXPECT_TRUE(command.changed(ScratchDir::Read(file))) << ScratchDir::Read(file);
      }
      EXPECT_FALSE(HasTemporaryFile(dir)) << ::testing::PrintToString(ScratchDir::Names(dir));
    }
  }
}

// A pipeline preview whose first request waits for the auth file's lock
// (the data plane's address is known, so the preview has begun) ends at once
// on Ctrl-C or SIGTERM, as every other run's wait does, and asks for no token.
TEST(FilesE2E, APreviewWaitingForTheAuthFileLockEndsOnAStop) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    ExpiredSession session(ExpiredSession::Rotating());
    ASSERT_TRUE(session.tls);
    WriteProfileWithDataPlane(session);
    HeldLock held(session.AuthPath());
    Process run({.args = {"pipeline", "preview", "SELECT 1"}, .environment = session.ProgramEnvironment()});
    ASSERT_TRUE(run.AwaitErr(WaitingLine(session.AuthPath()), std::chrono::seconds(20)));
    run.Signal(signal);
    const Outcome outcome = run.WaitAtMost(std::chrono::seconds(1));
    EXPECT_NE(outcome.signal, SIGKILL) << "still waiting a second after the stop\n" << outcome.out << outcome.err;
    EXPECT_TRUE(session.TokenRequests().empty());
  }
}

// Sixteen runs started together with one expired token, against a token
// endpoint that answers without a refresh token: the first run refreshes,
// and the others find a new access token stored under the same refresh
// token and use it instead of asking again.
TEST(FilesE2E, RunsQueuedBehindARefreshUseTheAccessTokenItGot) {
  constexpr int kRuns = 16;
  ExpiredSession session;  // the endpoint answers without a refresh token
  ASSERT_TRUE(session.tls);
  for (const Outcome& outcome : session.RunTogether(kRuns, {"connection", "list"})) EXPECT_TRUE(Succeeded(outcome));

  EXPECT_EQ(session.TokenRequests().size(), 1U);
  const YAML::Node stored = YAML::LoadFile(session.AuthPath())["tokens"]["e2e"];
  EXPECT_EQ(stored["access_token"].as<std::string>(), "access-token-0001");
  EXPECT_EQ(stored["refresh_token"].as<std::string>(), testing::kFakeRefreshToken);
}

// The temporary file that is to take a refresh's answer exists before the
// request goes out; a stop while the token endpoint keeps the run waiting
// ends the run at once and removes that file.
TEST(FilesE2E, AStopWhileTheTokenEndpointIsSilentEndsTheRunWithoutLeftovers) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    ExpiredSession session(ExpiredSession::Rotating());
    ASSERT_TRUE(session.tls);
    session.platform.Faults().DelayNext("POST", "/oauth/token", std::chrono::minutes(10));
    const std::string dir = session.scratch.home + "/.velquarin";
    const std::string before = ScratchDir::Read(session.AuthPath());

    Process run({.args = {"connection", "list"}, .environment = session.ProgramEnvironment()});
    for (int i = 0; i < 1000 && session.TokenRequests().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(session.TokenRequests().size(), 1U);
    EXPECT_TRUE(HasTemporaryFile(dir)) << "no file was ready for the answer";
    run.Signal(signal);
    const Outcome outcome = run.WaitAtMost(std::chrono::seconds(1));
    EXPECT_EQ(outcome.signal, signal) << outcome.out << outcome.err;
    EXPECT_FALSE(HasTemporaryFile(dir)) << ::testing::PrintToString(ScratchDir::Names(dir));
    EXPECT_EQ(ScratchDir::Read(session.AuthPath()), before);
  }
}

// A temporary file that a killed run left beside the auth file (holding its
// tokens) is removed by the next run that takes the file's lock; names the
// program never gives, and another file's temporary files, stay.
TEST(FilesE2E, TemporaryFilesAKilledRunLeftAreRemovedUnderTheLock) {
  ExpiredSession session(ExpiredSession::Rotating());
  ASSERT_TRUE(session.tls);
  const std::string dir = WriteTwoProfiles(session);
  const std::string left = "access_token: of a killed run\n";
  for (const char* name : {"auth.tmp-0123456789abcdef", "auth.tmp-0123456789ABCDEF", "auth.tmp-0123", "auth.tmp",
                           "config.tmp-fedcba9876543210"}) {
    ScratchDir::Write(dir + "/" + name, left, 0600);
  }
  Environment environment = session.tls->Environment();
  ASSERT_TRUE(Succeeded(session.Run({"connection", "list"}, environment)));
  EXPECT_EQ(ScratchDir::Names(dir),
            (std::vector<std::string>{"auth", "auth.lock", "auth.tmp", "auth.tmp-0123", "auth.tmp-0123456789ABCDEF",
                                      "config", "config.tmp-fedcba9876543210"}));

  ASSERT_TRUE(Succeeded(session.Run({"config", "profile", "activate", "other"}, environment)));
  EXPECT_EQ(ScratchDir::Names(dir), (std::vector<std::string>{"auth", "auth.lock", "auth.tmp", "auth.tmp-0123",
                                                              "auth.tmp-0123456789ABCDEF", "config", "config.lock"}));
}

// A user whose .velquarin folder is read-only but who owns an existing lock
// file takes the lock, and then finds that no answer could be stored: the
// refresh token is not sent, so the session survives for when the folder is
// writable again. Run as the user nobody, as root may write anywhere.
TEST(FilesE2E, AFolderThatCannotTakeTheAnswerSpendsNoRefreshToken) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the program as another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "the system has no user nobody";
  testing::PlatformOptions options = ExpiredSession::Rotating();
  options.oauth.detect_reuse = true;
  ExpiredSession session(options);
  ASSERT_TRUE(session.tls);
  const std::string dir = session.scratch.home + "/.velquarin";
  ScratchDir::Write(dir + "/auth.lock", "", 0600);
  for (const std::string& path : {session.scratch.root, session.scratch.home, session.scratch.work}) {
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0) << path;
  }
  for (const std::string& path : {dir, dir + "/auth", dir + "/auth.lock", dir + "/config"}) {
    ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;
  }
  ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
  const std::string before = ScratchDir::Read(session.AuthPath());
  const auto asNobody = [&] {
    return RunProgram({.args = {"connection", "list"},
                       .environment = session.ProgramEnvironment(),
                       .wrapper = {VELQUARIN_AS_NOBODY}});
  };

  const Outcome refused = asNobody();
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_EQ(ScratchDir::MaskTemporaryNames(refused.out), "Error: Get \"" + session.platform.Url() +
                                                             "/v1alpha2/connections?page_size=50&page_token=\": open " +
                                                             dir + "/auth.tmp-*: permission denied\n");
  EXPECT_TRUE(session.TokenRequests().empty());
  EXPECT_EQ(ScratchDir::Read(session.AuthPath()), before);

  ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
  EXPECT_TRUE(Succeeded(asNobody()));
  EXPECT_EQ(session.TokenRequests().size(), 1U);
  EXPECT_EQ(YAML::LoadFile(session.AuthPath())["tokens"]["e2e"]["access_token"].as<std::string>(), "access-token-0001");
}

// Config setup --force and profile activate started together, again and
// again: whichever runs first, setup's new file is never replaced by
// activate's copy of the old one. Activate either changed the old file before
// setup replaced it, or finds its profile gone from the new one.
TEST(FilesE2E, SetupAndActivateAtOnceNeverLoseTheNewFile) {
  constexpr int kRounds = 30;
  Machine m;
  const std::string path = m.scratch.home + "/.velquarin/config";
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    ScratchDir::Write(path, kTwoProfiles, 0600);
    Process setup(m.Prepared({.args = {"config", "setup", "fresh", "--force", "-o", path}}));
    Process activate(m.Prepared({.args = {"config", "profile", "activate", "other"}}));
    const Outcome setupOutcome = setup.Wait();
    const Outcome activateOutcome = activate.Wait();
    EXPECT_TRUE(Succeeded(setupOutcome));
    if (activateOutcome.status != 0) {
      EXPECT_TRUE(RefusedWith(activateOutcome, "no such profile: other"));
    }
    const std::string now = ScratchDir::Read(path);
    EXPECT_TRUE(now.starts_with("# Velquarin configuration file.\n")) << now;
    EXPECT_TRUE(now.ends_with("profiles:\n  default:\n    account: fresh\n")) << now;
  }
}

}  // namespace
}  // namespace velquarin::e2e
