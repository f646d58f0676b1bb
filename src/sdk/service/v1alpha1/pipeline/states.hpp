#pragma once
// The legacy pipeline states. Their names overlap the current API's states,
// but with other values: FAILED is 3 here, STOPPED 5, and FINISHED exists.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/codec/types.hpp"

namespace velquarin::service::v1alpha1::pipeline {

enum TargetPipelineState : std::int32_t {
  TargetPipelineStateUnknown = 0,
  TargetPipelineStateRunning = 1,
  TargetPipelineStateStopped = 2,
};

enum ActualPipelineState : std::int32_t {
  ActualPipelineStateUnknown = 0,
  ActualPipelineStateStarting = 1,
  ActualPipelineStateRunning = 2,
  ActualPipelineStateFailed = 3,
  ActualPipelineStateFinished = 4,
  ActualPipelineStateStopped = 5,
};

// Names in value order.
inline constexpr std::array<std::string_view, 3> targetPipelineStateStr = {"UNKNOWN", "RUNNING", "STOPPED"};
inline constexpr std::array<std::string_view, 6> actualPipelineStateStr = {"UNKNOWN", "STARTING", "RUNNING",
                                                                           "FAILED",  "FINISHED", "STOPPED"};

std::string_view String(TargetPipelineState state);
std::string_view String(ActualPipelineState state);

// Exact, case-sensitive names; anything else is UNKNOWN.
void UnmarshalText(TargetPipelineState& state, std::string_view text);
void UnmarshalText(ActualPipelineState& state, std::string_view text);

std::string_view MarshalText(TargetPipelineState state);
std::string_view MarshalText(ActualPipelineState state);

codec::Json MarshalYAML(TargetPipelineState state);
codec::Json MarshalYAML(ActualPipelineState state);

constexpr std::string_view CodecTypeName(const TargetPipelineState*) { return "pipeline.TargetPipelineState"; }
constexpr std::string_view CodecTypeName(const ActualPipelineState*) { return "pipeline.ActualPipelineState"; }

}  // namespace velquarin::service::v1alpha1::pipeline
