#include "support/device_nodes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace velquarin::testing {
namespace {

// Each node is the device its name says, and none is the machine's own: a
// regular file in place of one would read and write like the null device.
TEST(DeviceNodes, EachNodeIsItsOwnCharacterDevice) {
  const auto& nodes = PrivateDeviceNodes();
  if (!nodes) GTEST_SKIP() << nodes.error();
  struct Case {
    std::string name;
    std::string path;
    ssize_t read;    // bytes a read of 4 gives, all zero
    int writeError;  // errno of a write of one byte, 0 when it is taken
  };
  const Case cases[] = {
      {"null", nodes->null, 0, 0},
      {"zero", nodes->zero, 4, 0},
      {"full", nodes->full, 4, ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.path);
    EXPECT_FALSE(c.path.starts_with("/dev/"));
    struct stat st {};
    ASSERT_EQ(::stat(c.path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    const int fd = ::open(c.path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char bytes[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), c.read);
    EXPECT_TRUE(std::all_of(bytes, bytes + c.read, [](char b) { return b == '\0'; }));
    errno = 0;
    const ssize_t wrote = ::write(fd, "x", 1);
    EXPECT_EQ(wrote, c.writeError == 0 ? 1 : -1);
    EXPECT_EQ(errno, c.writeError);
    ::close(fd);
  }
}

}  // namespace
}  // namespace velquarin::testing
