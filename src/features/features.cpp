/*
 * Decides whether a feature is on by scanning the variable's comma-separated items from left to
 * right. If no item decides, it falls back to a fixed table of defaults, where all three known
 * features are off.
 */
#include "features/features.hpp"

#include <map>

namespace velquarin::features {
namespace {

const std::map<FeatureFlag, bool, std::less<>>& Defaults() {
  static const std::map<FeatureFlag, bool, std::less<>> kDefaults{
      {ResourceFiles, false},
      {DpMetrics, false},
      {MscCommands, false},
  };
  return kDefaults;
}

}  // namespace

bool EnabledIn(std::optional<std::string_view> value, const FeatureFlag& feature) {
  std::string_view rest = value.value_or("");
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    // "all" or an exact match such as "dp-metrics" or "dp-metrics:on" wins at once. An unset or
    // empty value yields one empty item, which matches nothing.
    if (item == "all" || item == feature || item == feature + ":on") return true;
    if (item == feature + ":off") return false;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  const auto known = Defaults().find(feature);
  return known != Defaults().end() && known->second;
}

bool FeaturesFromEnv::Enabled(const FeatureFlag& feature) const {
  return EnabledIn(value_ ? std::optional<std::string_view>(*value_) : std::nullopt, feature);
}

}  // namespace velquarin::features
