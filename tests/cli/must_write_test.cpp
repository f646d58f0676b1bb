#include "cli/must_write.hpp"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/output.hpp"
#include "support/device_nodes.hpp"

namespace velquarin::cli {
namespace {

// A failed write names its cause, also for a text larger than the stream's
// buffer, which fails in the write rather than in the flush.
TEST(MustWrite, FailedWriteIsLostOutputForTheEntryPoint) {
  const auto& nodes = testing::PrivateDeviceNodes();
  if (!nodes) GTEST_SKIP() << nodes.error();
  const std::string line = "Deleted connection c1\n";
  const std::string page(1 << 20, 'x');
  const std::function<core::Status(std::ostream&)> writes[] = {
      [&](std::ostream& out) {
        out << line;
        return MustWrite(out);
      },
      [&](std::ostream& out) { return MustWrite(out, line); },
      [&](std::ostream& out) { return MustWrite(out, page); },
  };
  for (const auto& write : writes) {
    std::ofstream full(nodes->full);
    const core::Status written = write(full);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message(), "write output: no space left on device");
    EXPECT_NE(written.error().As<cli::OutputLost>(), nullptr);
  }
}

TEST(MustWrite, SuccessfulWriteIsFlushedAndTheRunGoesOn) {
  std::ostringstream out;
  out << "Deleted connection c1\n";
  EXPECT_TRUE(MustWrite(out).has_value());
  EXPECT_EQ(out.str(), "Deleted connection c1\n");
}

}  // namespace
}  // namespace velquarin::cli
