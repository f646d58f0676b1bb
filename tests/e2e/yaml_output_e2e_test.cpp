// YAML the built program writes reads back as what it wrote: texts that
// readers take for other values go out quoted.

#include <gtest/gtest.h>

#include <string>

#include "machine.hpp"

namespace velquarin::e2e {
namespace {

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
  ASSERT_EQ(yaml.status, 0) << yaml.err;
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

}  // namespace
}  // namespace velquarin::e2e
