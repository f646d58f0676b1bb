#include "util/std_descriptors.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/device_nodes.hpp"

namespace velquarin::util {
namespace {

// What a child that starts with `closed` shut finds after the call: for each
// standard descriptor, 'r' or 'w' for its access mode, '!' when its use does
// not fail with EBADF where it should, '=' when an open one was left alone.
// Those the test runner left closed start on the null node `null`.
std::string InChild(const std::vector<int>& closed, const std::string& null) {
  int report[2];
  EXPECT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    // Out of the way of the descriptors under test.
    const int out = ::fcntl(report[1], F_DUPFD, 10);
    // Each starts open, whatever the test runner left.
    for (int fd = 0; fd < 3; ++fd) {
      if (::fcntl(fd, F_GETFD) == -1) ::dup2(::open(null.c_str(), O_RDWR), fd);
    }
    struct stat before[3] = {};
    for (int fd = 0; fd < 3; ++fd) ::fstat(fd, &before[fd]);
    for (const int fd : closed) ::close(fd);
    char seen[3] = {'?', '?', '?'};
    if (FillClosedStandardDescriptors()) {
      for (int fd = 0; fd < 3; ++fd) {
        bool wasClosed = false;
        for (const int c : closed) wasClosed = wasClosed || c == fd;
        struct stat now = {};
        if (::fstat(fd, &now) != 0) continue;
        if (!wasClosed) {
          seen[fd] = now.st_ino == before[fd].st_ino && now.st_dev == before[fd].st_dev ? '=' : '?';
          continue;
        }
        char byte = 'x';
        const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
        const bool failed =
            fd == 0 ? ::read(fd, &byte, 1) == -1 && errno == EBADF : ::write(fd, &byte, 1) == -1 && errno == EBADF;
        seen[fd] = !failed ? '!' : mode == O_RDONLY ? 'r' : mode == O_WRONLY ? 'w' : '?';
      }
    }
    (void)!::write(out, seen, sizeof seen);
    ::_exit(0);
  }
  ::close(report[1]);
  std::string seen(3, '-');
  EXPECT_EQ(::read(report[0], seen.data(), seen.size()), 3);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return seen;
}

TEST(FillClosedStandardDescriptors, ClosedOnesAreTakenByNullOpenedTheWrongWayRound) {
  const auto& nodes = testing::PrivateDeviceNodes();
  if (!nodes) GTEST_SKIP() << nodes.error();
  struct Case {
    std::vector<int> closed;
    std::string seen;
  };
  const Case cases[] = {
      {{}, "==="},
      {{STDOUT_FILENO}, "=r="},
      {{STDIN_FILENO}, "w=="},
      {{STDERR_FILENO}, "==r"},
      {{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, "wrr"},
      {{STDOUT_FILENO, STDERR_FILENO}, "=rr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.closed));
    EXPECT_EQ(InChild(c.closed, nodes->null), c.seen);
  }
}

}  // namespace
}  // namespace velquarin::util
