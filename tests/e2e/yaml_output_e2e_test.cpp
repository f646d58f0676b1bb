// YAML the built program writes reads back as what it wrote: texts that
// readers take for other values go out quoted, and map keys keep their
// natural order at any length.

#include <gtest/gtest.h>

#include <string>

#include "machine.hpp"

namespace velquarin::e2e {
namespace {

// The property values are texts that YAML readers can resolve to other types: "on" as a boolean,
// "1:30" as a base-60 number, the two timestamp forms as times, "=" as a special key; "host: db"
// is the plain control case that must stay unquoted.
TEST(YamlOutputE2E, PropertiesThatReadersTakeForOtherValuesAreQuoted) {
  Machine m;
  m.platform.Connections().Insert({{"id", "conn-q"},
                                   {"name", "q"},
                                   {"connector", "kafka"},
                                   {"type", "source"},
                                   {"properties",
                                    {{"host", "db"},
                                     {"key.type", "="},
                                     {"since", "2001-12-14 21:59:43.10 -5"},
                                     {"ssl", "on"},
                                     {"until", "2001-12-14t21:59:43.10-05:00"},
                                     {"window", "1:30"}}}});
  const Outcome yaml = m.Run({"connection", "get", "conn-q", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(yaml));
  // The block is searched for as one string, so it also fixes the key order and the four-space
  // indent under properties.
  EXPECT_NE(yaml.out.find("properties:\n"
                          "    host: db\n"
                          "    key.type: \"=\"\n"
                          "    since: \"2001-12-14 21:59:43.10 -5\"\n"
                          "    ssl: \"on\"\n"
                          "    until: \"2001-12-14t21:59:43.10-05:00\"\n"
                          "    window: \"1:30\"\n"),
            std::string::npos)
      << yaml.out;
}

// The profile keys differ in digit runs, one of them too long for a 64-bit unsigned integer, and
// are written in flow style in an arbitrary order.
TEST(YamlOutputE2E, ProfileActivateWritesLongDigitRunsInNaturalOrder) {
  Machine m;
  const std::string path = m.scratch.home + "/.velquarin/config";
  testing::ScratchDir::Write(path,
                             "version: 1.0.0\nactive-profile: e2e\nprofiles:\n"
                             "    p10: {account: b}\n"
                             "    p18446744073709551617: {account: c}\n"
                             "    p2: {account: a}\n"
                             "    e2e: {account: acme}\n",
                             0600);
  const Outcome activated = m.Run({"config", "profile", "activate", "p2"});
  ASSERT_TRUE(Succeeded(activated));
  // After activate the whole file is rewritten in block style with keys in natural order: e2e,
  // then p2 before p10 because 2 < 10 as numbers, and the 20-digit run last without overflowing.
  EXPECT_EQ(testing::ScratchDir::Read(path),
            "version: 1.0.0\nactive-profile: p2\nprofiles:\n"
            "    e2e:\n        account: acme\n"
            "    p2:\n        account: a\n"
            "    p10:\n        account: b\n"
            "    p18446744073709551617:\n        account: c\n");
  // The long key must still resolve as a profile name after the rewrite.
  const Outcome again = m.Run({"config", "profile", "activate", "p18446744073709551617"});
  EXPECT_TRUE(Succeeded(again));
}

}  // namespace
}  // namespace velquarin::e2e
