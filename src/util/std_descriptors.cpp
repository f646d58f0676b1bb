#include "util/std_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/os_error.hpp"

namespace velquarin::util {

core::Status FillClosedStandardDescriptors() {
  constexpr const char* kNull = "/dev/null";
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free descriptor: this one, as those below it are open by now.
    const int opened = ::open(kNull, fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened < 0) return core::Fail(core::MakePathError("open", kNull, errno));
    if (opened != fd) {
      ::close(opened);
      return core::Failf("open {}: descriptor {} instead of {}", kNull, opened, fd);
    }
  }
  return core::Ok();
}

}  // namespace velquarin::util
