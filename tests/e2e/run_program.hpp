#pragma once
// Runs the built program as a user would, with its output captured.

#include <fcntl.h>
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

inline Outcome RunProgram(const Invocation& invocation) {
  ScratchFiles scratch;
  const std::string outPath = invocation.stdoutPath.empty() ? scratch.Path("stdout") : invocation.stdoutPath;
  const std::string errPath = scratch.Path("stderr");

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
      &actions, STDIN_FILENO, invocation.stdinPath.empty() ? "/dev/null" : invocation.stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argvPtrs[0], &actions, nullptr, argvPtrs.data(), envPtrs.data());
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << spawned;
    return outcome;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (invocation.stdoutPath.empty()) outcome.out = ReadWhole(outPath);
  outcome.err = ReadWhole(errPath);
  return outcome;
}

}  // namespace velquarin::e2e
