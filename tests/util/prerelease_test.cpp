/*
 * Checks IsPrerelease on version strings and checks that the build's own tag is the one the build
 * was given.
 */
#include "util/prerelease.hpp"

#include <gtest/gtest.h>

#include "diag/diag.hpp"

namespace velquarin::util {
namespace {

TEST(IsPrerelease, HoldsForAPrereleasePartAndForDevOnly) {
  for (const char* yes : {"1.9.0-pre.2", "v1.9.0-pre.2", "dev", "2.0.0-rc.1+build.7"}) {
    EXPECT_TRUE(IsPrerelease(yes)) << yes;
  }
  // "dev" must match exactly: "vdev" and "Dev" fail, as do text that is not a version and a short
  // form carrying a prerelease.
  for (const char* no : {"1.9.0", "v1.9.0", "", "1.9.0+build", "not-a-version", "1.9-pre", "vdev", "Dev"}) {
    EXPECT_FALSE(IsPrerelease(no)) << no;
  }
}

TEST(IsPrerelease, TheBuildsTagIsTheOneTheBuildWasGiven) {
  // VELQUARIN_VERSION is the macro that the build passes in.
  EXPECT_EQ(diag::Tag, VELQUARIN_VERSION);
  EXPECT_EQ(diag::IsPrerelease(), IsPrerelease(VELQUARIN_VERSION));
}

}  // namespace
}  // namespace velquarin::util
