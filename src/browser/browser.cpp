/*
 * Opens a URL by searching $PATH for the first available launcher, in kLaunchers order, and
 * running it with the URL as its only argument, then waiting for it to exit. A nonzero exit or a
 * signal counts as failure, and when a found launcher fails the next one is not tried.
 */
#include "browser/browser.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/os_error.hpp"

extern char** environ;

namespace velquarin::browser {
namespace {

bool IsExecutableFile(const std::string& candidate) {
  struct stat info {};
  // The candidate must be a regular file the caller may execute, so directories with the execute
  // bit are skipped.
  return ::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0;
}

core::Status Run(const std::string& program, const std::string& name, const std::string& url) {
  std::string arg0 = name;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // The launcher shares the terminal: a text-mode browser needs it.
  if (const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ); spawned != 0) {
    return core::Failf("fork/exec {}: {}", program, core::ErrnoText(spawned));
  }
  int status = 0;
  // A wait interrupted by a signal is retried, so the launcher's exit status is not lost.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return core::Failf("wait {}: {}", program, core::ErrnoText(errno));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return core::Ok();
  if (WIFEXITED(status)) return core::Failf("{}: exit status {}", name, WEXITSTATUS(status));
  return core::Failf("{}: signal {}", name, WTERMSIG(status));
}

}  // namespace

std::string LookPath(std::string_view name, std::string_view path) {
  // An empty PATH finds nothing, rather than searching the working directory.
  if (path.empty()) return "";
  while (true) {
    const auto colon = path.find(':');
    std::string dir(path.substr(0, colon));
    // An empty PATH element means the current directory; for example "/bin::/usr/bin" tries
    // "./name" second.
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + std::string(name);
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return "";
    path.remove_prefix(colon + 1);
  }
}

core::Status Browser::OpenURL(const std::string& url) const {
  for (const std::string& launcher : kLaunchers) {
    const std::string program = LookPath(launcher, Path);
    if (!program.empty()) return Run(program, launcher, url);
  }
  return core::Failf("no browser launcher found in $PATH (tried {})", fmt::join(kLaunchers, ", "));
}

}  // namespace velquarin::browser
