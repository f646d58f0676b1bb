#include "util/interrupts.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace velquarin::util {
namespace {

// How a child ends that starts with `signal` ignored or not, installs the
// handlers, spends them or not, then sends itself `signal`: "exit" when it
// went on to its end, else the name of the signal that ended it.
std::string SelfSignalledChild(int signal, bool startIgnored, bool spend) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(signal, startIgnored ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!InstallInterruptHandlers()) ::_exit(2);
    if (spend) SpendInterrupts();
    ::raise(signal);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? "exit" : "failed";
  return WIFSIGNALED(status) ? ::sigabbrev_np(WTERMSIG(status)) : "?";
}

TEST(InterruptHandlers, EndTheProcessBySignalUntilSpent) {
  struct Case {
    int signal;
    bool startIgnored;
    bool spend;
    std::string end;
  };
  const Case cases[] = {
      {SIGINT, false, false, "INT"},  {SIGTERM, false, false, "TERM"}, {SIGINT, false, true, "exit"},
      {SIGTERM, false, true, "exit"}, {SIGINT, true, false, "exit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << ::sigabbrev_np(c.signal) << " ignored at start " << c.startIgnored << " spent "
                                      << c.spend);
    EXPECT_EQ(SelfSignalledChild(c.signal, c.startIgnored, c.spend), c.end);
  }
}

}  // namespace
}  // namespace velquarin::util
