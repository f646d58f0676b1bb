#pragma once
// Optional features, switched on and off with the environment variable
// VELQUARIN_FEATURES: a comma-separated list of names, each optionally
// followed by ":on" or ":off", or "all".

#include <optional>
#include <string>
#include <string_view>

namespace velquarin::features {

using FeatureFlag = std::string;

inline const FeatureFlag ResourceFiles = "resource-files";  // shows --file in help
inline const FeatureFlag DpMetrics = "dp-metrics";          // live data-plane metrics in get
inline const FeatureFlag MscCommands = "msc-commands";      // connection scan and apply in release builds

inline constexpr std::string_view kFeaturesVariable = "VELQUARIN_FEATURES";

class Features {
 public:
  virtual ~Features() = default;
  [[nodiscard]] virtual bool Enabled(const FeatureFlag& feature) const = 0;
};

// The answers for the variable's value, which the entry point reads once
// (nullopt: unset).
class FeaturesFromEnv final : public Features {
 public:
  explicit FeaturesFromEnv(std::optional<std::string> value) : value_(std::move(value)) {}
  [[nodiscard]] bool Enabled(const FeatureFlag& feature) const override;

 private:
  std::optional<std::string> value_;
};

// The answer for a value of the variable (nullopt: unset). The first item
// that names the feature (bare, ":on", ":off") or is "all" decides; items are
// compared exactly, not trimmed; otherwise the feature's default, false for
// an unknown one.
[[nodiscard]] bool EnabledIn(std::optional<std::string_view> value, const FeatureFlag& feature);

}  // namespace velquarin::features
