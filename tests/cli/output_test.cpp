#include "cli/output.hpp"

#include <cerrno>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace velquarin::cli {
namespace {

// A device that is full: a text that fits its 16-byte buffer fails when it is
// flushed, a larger one in the write itself, both with ENOSPC.
class FullDevice : public std::streambuf {
 public:
  FullDevice() { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int overflow(int /*c*/) override {
    errno = ENOSPC;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n > epptr() - pptr()) {
      errno = ENOSPC;
      return 0;
    }
    return std::streambuf::xsputn(s, n);
  }
  int sync() override {
    if (pptr() == pbase()) return 0;
    errno = ENOSPC;
    return -1;
  }

 private:
  char buffer_[16];
};

TEST(WriteCheckedTest, NamesTheCauseOfTheFailedWrite) {
  struct Case {
    const char* name;
    std::string text;
    bool failed_before;
    const char* want;
  };
  const Case cases[] = {
      {"fails in the flush", "short", false, "write output: no space left on device"},
      {"fails in the write", std::string(100, 'x'), false, "write output: no space left on device"},
      {"failed earlier", "short", true, "write output: short write"},
  };
  for (const Case& c : cases) {
    FullDevice device;
    std::ostream out(&device);
    if (c.failed_before) out.setstate(std::ios::badbit);
    errno = EIO;  // a stale cause, never to be named
    const core::Status written = WriteChecked(out, c.text);
    ASSERT_FALSE(written) << c.name;
    EXPECT_EQ(written.error().message(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace velquarin::cli
