#pragma once
// The target and actual states of connections and pipelines. On the wire a
// state is its upper-case name; reading a name never fails (an unknown one is
// UNKNOWN), but a JSON number or boolean in its place is a decode error.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/codec/types.hpp"

namespace velquarin::service::v1alpha2 {

enum TargetObjectState : std::int32_t {
  TargetObjectStateUnknown = 0,
  TargetObjectStateRunning = 1,
  TargetObjectStateStopped = 2,
};

enum ActualObjectState : std::int32_t {
  ActualObjectStateUnknown = 0,
  ActualObjectStateStarting = 1,
  ActualObjectStateRunning = 2,
  ActualObjectStateStopping = 3,
  ActualObjectStateRetrying = 4,
  ActualObjectStateFailed = 5,
  ActualObjectStateStopped = 6,
};

// Names in value order.
inline constexpr std::array<std::string_view, 3> targetObjectStateStr = {"UNKNOWN", "RUNNING", "STOPPED"};
inline constexpr std::array<std::string_view, 7> actualObjectStateStr = {"UNKNOWN",  "STARTING", "RUNNING", "STOPPING",
                                                                         "RETRYING", "FAILED",   "STOPPED"};

std::string_view String(TargetObjectState state);
std::string_view String(ActualObjectState state);

// Exact, case-sensitive names; anything else is UNKNOWN.
void UnmarshalText(TargetObjectState& state, std::string_view text);
void UnmarshalText(ActualObjectState& state, std::string_view text);

// The name, which JSON holds as a string.
std::string_view MarshalText(TargetObjectState state);
std::string_view MarshalText(ActualObjectState state);

// The name, which the YAML writer emits as a plain scalar.
codec::Json MarshalYAML(TargetObjectState state);
codec::Json MarshalYAML(ActualObjectState state);

constexpr std::string_view CodecTypeName(const TargetObjectState*) { return "v1alpha2.TargetObjectState"; }
constexpr std::string_view CodecTypeName(const ActualObjectState*) { return "v1alpha2.ActualObjectState"; }

}  // namespace velquarin::service::v1alpha2
