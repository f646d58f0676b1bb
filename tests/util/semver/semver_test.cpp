/*
 * Checks validity, Major, Prerelease and Compare on versions that require a leading "v".
 */
#include "util/semver/semver.hpp"

#include <gtest/gtest.h>

namespace velquarin::util::semver {
namespace {

TEST(Semver, ChecksVersionsAndReadsTheirMajorAndPrerelease) {
  struct Case {
    std::string version;
    bool valid;
    std::string major;
    std::string prerelease;
  };
  // Major keeps its "v", and Prerelease keeps its leading "-" while dropping build metadata; an
  // invalid version gives "" for both.
  for (const Case& c : std::vector<Case>{
           {"v1.9.0-pre.2", true, "v1", "-pre.2"},
           {"v1.9.0", true, "v1", ""},
           {"v1.9.0+build.5", true, "v1", ""},
           {"v1.9.0-rc.1+build", true, "v1", "-rc.1"},
           {"v2", true, "v2", ""},
           {"v2.1", true, "v2", ""},
           {"v0.0.0-0", true, "v0", "-0"},
           {"1.9.0", false, "", ""},
           {"v1.9", true, "v1", ""},
           {"v1.9-pre", false, "", ""},  // no prerelease on a short form
           {"v01.2.3", false, "", ""},
           {"v1.2.3-01", false, "", ""},  // numeric identifier with a leading zero
           {"v1.2.3-a..b", false, "", ""},
           {"v1.2.3-", false, "", ""},
           {"v1.2.3+", false, "", ""},
           {"v1.2.3-a_b", false, "", ""},
           {"v1.2.3.4", false, "", ""},
           {"", false, "", ""},
       }) {
    EXPECT_EQ(IsValid(c.version), c.valid) << c.version;
    EXPECT_EQ(Major(c.version), c.major) << c.version;
    EXPECT_EQ(Prerelease(c.version), c.prerelease) << c.version;
  }
}

TEST(Semver, PrecedenceFollowsTheSemanticVersioningOrder) {
  // Ascending.
  const std::vector<std::string> ordered{"v1.0.0-alpha", "v1.0.0-alpha.1", "v1.0.0-alpha.beta",
                                         "v1.0.0-beta",  "v1.0.0-beta.2",  "v1.0.0-beta.11",
                                         "v1.0.0-rc.1",  "v1.0.0",         "v1.2.0",
                                         "v1.10.0",      "v2.0.0"};
  // Every pair is compared in both directions, and each entry with itself, so the list must stay
  // in strictly ascending order.
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    for (std::size_t j = 0; j < ordered.size(); ++j) {
      const int want = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(Compare(ordered[i], ordered[j]), want) << ordered[i] << " vs " << ordered[j];
    }
  }
  // Missing minor and patch parts compare as zero, and build metadata plays no part in the
  // comparison.
  EXPECT_EQ(Compare("v1", "v1.0.0"), 0);
  EXPECT_EQ(Compare("v1.0.0+a", "v1.0.0+b"), 0);
  // An invalid version sorts below every valid one, and two invalid versions compare equal.
  EXPECT_EQ(Compare("bad", "v0.0.1"), -1);
  EXPECT_EQ(Compare("bad", "worse"), 0);
}

}  // namespace
}  // namespace velquarin::util::semver
