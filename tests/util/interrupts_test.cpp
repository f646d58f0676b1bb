#include "util/interrupts.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_dir.hpp"
#include "util/fs/atomic.hpp"
#include "util/fs/os_fs.hpp"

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
      {SIGINT, false, false, "INT"},
      {SIGTERM, false, false, "TERM"},
      {SIGINT, false, true, "exit"},
      {SIGTERM, false, true, "exit"},
      {SIGINT, true, false, "exit"},
      {SIGHUP, false, false, "HUP"},
      // A hangup is no command's cue to stop.
      {SIGHUP, false, true, "HUP"},
      {SIGHUP, true, false, "exit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << ::sigabbrev_np(c.signal) << " ignored at start " << c.startIgnored << " spent "
                                      << c.spend);
    EXPECT_EQ(SelfSignalledChild(c.signal, c.startIgnored, c.spend), c.end);
  }
}

// A file made ready ahead of a wait is removed by a stop that ends the
// process during the wait; once held, the stop waits for its rename.
TEST(InterruptHandlers, AStopRemovesAFileMadeReadyBeforeItEndsTheProcess) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool held : {false, true}) {
      SCOPED_TRACE(::testing::Message() << ::sigabbrev_np(signal) << (held ? " held" : " not held"));
      testing::ScratchDir scratch;
      testing::ScratchDir::Write("auth", "old", 0600);
      const pid_t child = ::fork();
      if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!InstallInterruptHandlers()) ::_exit(2);
        fs::OsFileSystem os;
        auto file = fs::AtomicFile::Prepare(os, "auth", 0600);
        if (!file || !file->Write("new")) ::_exit(3);
        if (held) file->Hold();
        ::raise(signal);
        if (!file->Commit()) ::_exit(4);
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(testing::ScratchDir::Names("."), std::vector<std::string>{"auth"});
      EXPECT_EQ(testing::ScratchDir::Read("auth"), held ? "new" : "old");
    }
  }
}

}  // namespace
}  // namespace velquarin::util
