#pragma once
// The lock of one of the program's files held by another process, as another
// run of the program holds it: the test process takes it, so that the
// program's run waits for it.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace velquarin::e2e {

class HeldLock {
 public:
  // The lock of the file at path (on "<path>.lock"), on a descriptor the
  // program does not inherit: a copy there would hold the lock on.
  explicit HeldLock(const std::string& path)
      : fd_(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_GE(fd_, 0) << path;
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0) << path;
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { Release(); }

  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The line a run writes on standard error once it has waited a while for the
// lock of the file at path.
inline std::string WaitingLine(const std::string& path) {
  return "Waiting for " + path + ": another velquarin run holds its lock\n";
}

}  // namespace velquarin::e2e
