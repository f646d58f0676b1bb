#pragma once
// Runs the built program as a user would, with its output captured.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/device_nodes.hpp"

extern char** environ;

namespace velquarin::e2e {

// A run given no input reads the private null node: without device nodes
// every test of this program skips rather than hand the machine's own to it.
class SkipWithoutDeviceNodes : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& /*test*/) override {
    if (const auto& nodes = testing::PrivateDeviceNodes(); !nodes) GTEST_SKIP() << nodes.error();
  }
};
inline const bool kSkipsWithoutDeviceNodes = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipWithoutDeviceNodes);
  return true;
}();

// The private device nodes: every test that runs has them.
inline const testing::DeviceNodes& Devices() { return testing::PrivateDeviceNodes().value(); }

struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

struct Invocation {
  std::vector<std::string> args = {};                                  // after the program name
  std::map<std::string, std::optional<std::string>> environment = {};  // nullopt removes a variable
  std::string stdoutPath = {};                                         // write stdout there instead of capturing it
  std::vector<std::string> wrapper = {};                               // a program to run it under (strace ...)
  std::string stdinPath = {};                                          // standard input from there (default null node)
  std::vector<int> closed = {};                                        // standard descriptors it starts without
};

// The run ended with status 0; the failure shows what it printed.
inline ::testing::AssertionResult Succeeded(const Outcome& outcome) {
  if (outcome.status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ended with status " << outcome.status << " (signal " << outcome.signal
                                       << ")\nstandard error: " << ::testing::PrintToString(outcome.err)
                                       << "\nstandard output: " << ::testing::PrintToString(outcome.out);
}

// The run ended with status 1, "Error: <error>" all it wrote on standard output.
inline ::testing::AssertionResult RefusedWith(const Outcome& outcome, const std::string& error) {
  const std::string line = "Error: " + error + "\n";
  if (outcome.status == 1 && outcome.out == line) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "wanted status 1 and " << ::testing::PrintToString(line) << ", got status "
                                       << outcome.status
                                       << "\nstandard output: " << ::testing::PrintToString(outcome.out)
                                       << "\nstandard error: " << ::testing::PrintToString(outcome.err);
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScratchFiles {
 public:
  ScratchFiles() {
    char pattern[] = "/tmp/velquarin-e2e-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~ScratchFiles() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  [[nodiscard]] std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// The program started and still running: tests may signal it, then Wait.
class Process {
 public:
  explicit Process(const Invocation& invocation)
      : outPath_(invocation.stdoutPath.empty() ? scratch_.Path("stdout") : invocation.stdoutPath),
        errPath_(scratch_.Path("stderr")),
        captureOut_(invocation.stdoutPath.empty()) {
    std::vector<std::string> argv = invocation.wrapper;
    argv.push_back(VELQUARIN_BINARY);
    argv.insert(argv.end(), invocation.args.begin(), invocation.args.end());
    std::vector<char*> argvPtrs;
    for (std::string& arg : argv) argvPtrs.push_back(arg.data());
    argvPtrs.push_back(nullptr);

    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const auto eq = text.find('=');
      if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const auto& [name, value] : invocation.environment) {
      if (value) {
        env[name] = *value;
      } else {
        env.erase(name);
      }
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    std::vector<char*> envPtrs;
    for (std::string& entry : envText) envPtrs.push_back(entry.data());
    envPtrs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, STDIN_FILENO, invocation.stdinPath.empty() ? Devices().null.c_str() : invocation.stdinPath.c_str(),
        O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (const int fd : invocation.closed) posix_spawn_file_actions_addclose(&actions, fd);
    // The program starts as from a shell: no signal blocked, none ignored,
    // whatever the test process's threads have done with theirs.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, stops;
    sigemptyset(&none);
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int spawned = posix_spawnp(&pid_, argvPtrs[0], &actions, &attributes, argvPtrs.data(), envPtrs.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << argv[0] << ": " << spawned;
      pid_ = 0;
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (pid_ != 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void Signal(int signal) const {
    if (pid_ != 0) kill(pid_, signal);
  }

  // Whether the program has written `text` on standard error within `limit`.
  bool AwaitErr(const std::string& text, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (ReadWhole(errPath_).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Waits for the program to end; -1 for the status when it was killed by a signal.
  Outcome Wait() {
    if (pid_ == 0) return {};
    int status = 0;
    waitpid(pid_, &status, 0);
    return Ended(status);
  }

  // As Wait, but a program still running after `limit` (one that would wait
  // or read for ever) is killed first: it ends by SIGKILL.
  Outcome WaitAtMost(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ != 0 && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) return Ended(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Signal(SIGKILL);
    return Wait();
  }

 private:
  Outcome Ended(int status) {
    Outcome outcome;
    pid_ = 0;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (captureOut_) outcome.out = ReadWhole(outPath_);
    outcome.err = ReadWhole(errPath_);
    return outcome;
  }

  ScratchFiles scratch_;
  std::string outPath_;
  std::string errPath_;
  bool captureOut_;
  pid_t pid_ = 0;
};

inline Outcome RunProgram(const Invocation& invocation) { return Process(invocation).Wait(); }

// A named pipe for a program's standard output that nobody reads until the
// test says so: a write beyond its 4 KiB blocks.
class UnreadPipe {
 public:
  UnreadPipe() : path_(scratch_.Path("fifo")) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    // Opened first, without waiting, so that the program's open does not wait either.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd_, 0);
    EXPECT_GT(::fcntl(fd_, F_SETPIPE_SZ, 4096), 0);
  }
  UnreadPipe(const UnreadPipe&) = delete;
  UnreadPipe& operator=(const UnreadPipe&) = delete;
  ~UnreadPipe() {
    if (fd_ >= 0) ::close(fd_);
  }

  [[nodiscard]] const std::string& Path() const { return path_; }

  // Everything written until the last writer closes it.
  std::string Drain() {
    ::fcntl(fd_, F_SETFL, 0);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        ADD_FAILURE() << "read " << path_ << ": " << errno;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  ScratchFiles scratch_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace velquarin::e2e
