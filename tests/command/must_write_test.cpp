/*
 * Checks MustWrite on both outcomes: writing to /dev/full fails with no space left, so the run
 * exits with code 1 and only that error on stderr; a string stream passes and keeps its text.
 */
#include "command/must_write.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace velquarin::command {
namespace {

TEST(MustWriteDeathTest, FailedWriteEndsTheRunWithTheErrorOnStderr) {
  EXPECT_EXIT(
      {
        std::ofstream full("/dev/full");
        full << "Deleted connection c1\n";
        MustWrite(full);
      },
      ::testing::ExitedWithCode(1), "^write output: no space left on device\n$");
}

TEST(MustWrite, SuccessfulWriteIsFlushedAndTheRunGoesOn) {
  std::ostringstream out;
  out << "Deleted connection c1\n";
  MustWrite(out);
  EXPECT_EQ(out.str(), "Deleted connection c1\n");
}

}  // namespace
}  // namespace velquarin::command
