/*
 * Checks that Semver parses version texts with or without a leading v, shows them normalized,
 * extracts the major version and orders versions against one another.
 */
#include "appconfig/semver.hpp"

#include <gtest/gtest.h>

namespace velquarin::appconfig {
namespace {

TEST(SemverTest, TextsWithoutTheLeadingVAreVersionsToo) {
  struct Case {
    std::string text, shown, major;
  };
  // An invalid text still shows with a v added unless it already starts with v, as "" gives "v"
  // and "vv1" stays "vv1". Its Major is empty, and the loop uses that as the validity check; a
  // leading zero such as 01 makes a text invalid.
  const Case cases[] = {
      {"1.0.0", "v1.0.0", "v1"},
      {"v1.0.0", "v1.0.0", "v1"},
      {"1.4", "v1.4", "v1"},
      {"2.0.0-rc.1+b7", "v2.0.0-rc.1+b7", "v2"},
      {"", "v", ""},
      {"vv1", "vv1", ""},
      {"01.0.0", "v01.0.0", ""},
  };
  for (const Case& c : cases) {
    const Semver v(c.text);
    EXPECT_EQ(v.String(), c.shown) << c.text;
    EXPECT_EQ(v.Major(), c.major) << c.text;
    EXPECT_EQ(v.IsValid(), !c.major.empty()) << c.text;
  }
}

TEST(SemverTest, OrdersVersionsAgainstTheCurrentFormat) {
  const Semver current("1.0.0");
  struct Case {
    std::string text;
    int want;
  };
  const Case cases[] = {
      {"1", 0}, {"v1.0.0+build", 0}, {"1.0.1", 1}, {"2.0.0-alpha", 1}, {"1.0.0-rc.1", -1}, {"0.9", -1}, {"garbage", -1},
  };
  // Build metadata after + is ignored, a prerelease sorts below its release, a bare "1" compares
  // equal to 1.0.0, and an invalid text sorts below any valid version.
  for (const Case& c : cases) EXPECT_EQ(Semver(c.text).CompareTo(current), c.want) << c.text;
  EXPECT_EQ(Semver("x").CompareTo(Semver("y")), 0) << "invalid versions are equal to each other";
}

}  // namespace
}  // namespace velquarin::appconfig
