#include "features/features.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace velquarin::features {
namespace {

struct Case {
  std::optional<std::string> value;  // nullopt: unset
  std::vector<std::string> on;
  std::vector<std::string> off;
};

TEST(Features, ItemsDecideInOrderElseDefaults) {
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
    for (const std::string& name : c.on) EXPECT_TRUE(EnabledIn(c.value, name)) << label << " " << name;
    for (const std::string& name : c.off) EXPECT_FALSE(EnabledIn(c.value, name)) << label << " " << name;
  }
}

TEST(Features, FromEnvReadsTheVariableAtEveryQuestion) {
  const FeaturesFromEnv features;
  ASSERT_EQ(setenv("VELQUARIN_FEATURES", "msc-commands", 1), 0);
  EXPECT_TRUE(features.Enabled(MscCommands));
  EXPECT_FALSE(FromEnv(DpMetrics));
  ASSERT_EQ(setenv("VELQUARIN_FEATURES", "dp-metrics", 1), 0);
  EXPECT_FALSE(features.Enabled(MscCommands));
  EXPECT_TRUE(FromEnv(DpMetrics));
  ASSERT_EQ(unsetenv("VELQUARIN_FEATURES"), 0);
  EXPECT_FALSE(features.Enabled(DpMetrics));
}

}  // namespace
}  // namespace velquarin::features
