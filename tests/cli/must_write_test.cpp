#include "cli/must_write.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cli/output.hpp"

namespace velquarin::cli {
namespace {

TEST(MustWrite, FailedWriteIsLostOutputForTheEntryPoint) {
  std::ofstream full("/dev/full");
  full << "Deleted connection c1\n";
  const core::Status written = MustWrite(full);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message(), "write output: no space left on device");
  EXPECT_NE(written.error().As<cli::OutputLost>(), nullptr);
}

TEST(MustWrite, SuccessfulWriteIsFlushedAndTheRunGoesOn) {
  std::ostringstream out;
  out << "Deleted connection c1\n";
  EXPECT_TRUE(MustWrite(out).has_value());
  EXPECT_EQ(out.str(), "Deleted connection c1\n");
}

}  // namespace
}  // namespace velquarin::cli
