#pragma once
// Device nodes of the test program's own, for tests that hand the code a
// device: a target that is always full, an input without end, an empty input.
// They are made with mknod in a temporary directory, so that no test writes
// to, reads from or replaces the machine's own nodes. Making them takes the
// privilege to make device nodes; without it the tests that need one skip.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <expected>
#include <string>
#include <utility>

#include "support/scratch_dir.hpp"

namespace velquarin::testing {

struct DeviceNodes {
  std::string null;  // reads as empty, takes every write
  std::string zero;  // reads zero bytes without end
  std::string full;  // refuses every write: no space left on device
};

// A character device node with the given numbers at path, the test's own
// (never the machine's): 0, or the errno of mknod (EPERM when this user may
// not make one).
inline int MakeCharacterNode(const std::string& path, unsigned major, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(major, minor)) == 0 ? 0 : errno;
}

// This test program's nodes, made on first use and removed at its exit, or
// why they cannot be made or opened.
inline const std::expected<DeviceNodes, std::string>& PrivateDeviceNodes() {
  static const TempDir dir;
  static const auto nodes = []() -> std::expected<DeviceNodes, std::string> {
    DeviceNodes made{dir.root + "/null", dir.root + "/zero", dir.root + "/full"};
    for (const auto& [path, minor] : {std::pair{&made.null, 3U}, {&made.zero, 5U}, {&made.full, 7U}}) {
      const auto failed = [&path](const char* op) {
        return std::unexpected("needs device nodes of its own: " + std::string(op) + " " + *path + ": " +
                               std::strerror(errno));
      };
      if (const int err = MakeCharacterNode(*path, 1, minor); err != 0) {
        errno = err;
        return failed("mknod");
      }
      // A file system mounted nodev takes the node but refuses to open it.
      const int fd = ::open(path->c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) return failed("open");
      ::close(fd);
    }
    return made;
  }();
  return nodes;
}

}  // namespace velquarin::testing
