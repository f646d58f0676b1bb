#pragma once
// Runs the built program as a user would, with its output captured.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace velquarin::e2e {

struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

struct Invocation {
  std::vector<std::string> args = {};                                  // after the program name
  std::map<std::string, std::optional<std::string>> environment = {};  // nullopt removes a variable
  std::string stdoutPath = {};                                         // write stdout there instead of capturing it
  std::vector<std::string> wrapper = {};                               // a program to run it under (strace ...)
  std::string stdinPath = {};                                          // standard input from there (default /dev/null)
  bool closeStdin = false;                                             // no standard input at all: descriptor 0 closed
};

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
    if (invocation.closeStdin) {
      posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                       invocation.stdinPath.empty() ? "/dev/null" : invocation.stdinPath.c_str(),
                                       O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The program starts as from a shell: no signal blocked, none ignored,
    // whatever the test process's threads have done with theirs.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, stops;
    sigemptyset(&none);
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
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

  // Waits for the program to end; -1 for the status when it was killed by a signal.
  Outcome Wait() {
    Outcome outcome;
    if (pid_ == 0) return outcome;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (captureOut_) outcome.out = ReadWhole(outPath_);
    outcome.err = ReadWhole(errPath_);
    return outcome;
  }

 private:
  ScratchFiles scratch_;
  std::string outPath_;
  std::string errPath_;
  bool captureOut_;
  pid_t pid_ = 0;
};

inline Outcome RunProgram(const Invocation& invocation) { return Process(invocation).Wait(); }

}  // namespace velquarin::e2e
