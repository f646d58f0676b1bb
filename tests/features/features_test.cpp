/*
 * Checks how a feature-list value turns into on and off answers, asking each question of EnabledIn
 * on the raw value and of a FeaturesFromEnv built from it, which must agree. The cases fix the
 * rules: an unset or empty value turns every feature off, the first item naming a feature decides
 * it, and "all" turns on anything not decided earlier.
 */
#include "features/features.hpp"

#include <gtest/gtest.h>

namespace velquarin::features {
namespace {

struct Case {
  std::optional<std::string> value;  // nullopt: unset
  std::vector<std::string> on;
  std::vector<std::string> off;
};

// The same answers from the value alone and from the features made of it.
TEST(Features, ItemsDecideInOrderElseDefaults) {
  // Items are matched exactly: "DP-METRICS" does not match, " msc-commands" keeps its leading
  // space and so does not match, ":maybe" turns its feature off, and an empty item is skipped.
  for (const Case& c : std::vector<Case>{
           {std::nullopt, {}, {ResourceFiles, DpMetrics, MscCommands}},
           {"", {}, {ResourceFiles, DpMetrics, MscCommands}},
           {"all", {ResourceFiles, DpMetrics, MscCommands, "anything"}, {}},
           {"dp-metrics:off,all", {ResourceFiles, MscCommands}, {DpMetrics}},
           {"all,dp-metrics:off", {ResourceFiles, DpMetrics, MscCommands}, {}},
           {"dp-metrics, msc-commands", {DpMetrics}, {MscCommands, ResourceFiles}},
           {"DP-METRICS", {}, {DpMetrics}},
           {"dp-metrics:on,resource-files", {DpMetrics, ResourceFiles}, {MscCommands}},
           {"dp-metrics:off,dp-metrics", {}, {DpMetrics}},
           {"dp-metrics:maybe,,msc-commands:on", {MscCommands}, {DpMetrics}},
           {"new-thing", {"new-thing"}, {"other-thing"}},
       }) {
    const std::string label = c.value.value_or("<unset>");
    const FeaturesFromEnv features(c.value);
    for (const std::string& name : c.on) {
      EXPECT_TRUE(EnabledIn(c.value, name)) << label << " " << name;
      EXPECT_TRUE(features.Enabled(name)) << label << " " << name;
    }
    for (const std::string& name : c.off) {
      EXPECT_FALSE(EnabledIn(c.value, name)) << label << " " << name;
      EXPECT_FALSE(features.Enabled(name)) << label << " " << name;
    }
  }
}

}  // namespace
}  // namespace velquarin::features
