#include "util/count.hpp"

#include <sstream>

#include <gtest/gtest.h>

namespace velquarin::util {
namespace {

TEST(EffectiveNumberOfResults, ZeroMeansAll) {
  EXPECT_EQ(EffectiveNumberOfResults(0, 7), 7);
  EXPECT_EQ(EffectiveNumberOfResults(3, 7), 3);
  EXPECT_EQ(EffectiveNumberOfResults(10, 7), 7);
  EXPECT_EQ(ErrCountCannotBeNegative.message(), "count cannot be negative");
}

}  // namespace
}  // namespace velquarin::util
