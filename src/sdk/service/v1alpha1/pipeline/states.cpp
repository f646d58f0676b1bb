/*
 * Converts the legacy pipeline states to and from their upper-case names, using the header's
 * tables, which hold the names in enum value order. Text and YAML output both go through String,
 * so every form of a state carries the same name.
 */
#include "sdk/service/v1alpha1/pipeline/states.hpp"

#include "sdk/service/state_names.hpp"

namespace velquarin::service::v1alpha1::pipeline {

std::string_view String(TargetPipelineState state) { return NameAt(targetPipelineStateStr, state); }
std::string_view String(ActualPipelineState state) { return NameAt(actualPipelineStateStr, state); }

void UnmarshalText(TargetPipelineState& state, std::string_view text) {
  // The candidate list holds Stopped and Running only; the Unknown value is not among the
  // candidates.
  state = LookupName(targetPipelineStateStr, {TargetPipelineStateStopped, TargetPipelineStateRunning}, text);
}

void UnmarshalText(ActualPipelineState& state, std::string_view text) {
  state = LookupName(actualPipelineStateStr,
                     {ActualPipelineStateStarting, ActualPipelineStateRunning, ActualPipelineStateFailed,
                      ActualPipelineStateFinished, ActualPipelineStateStopped},
                     text);
}

std::string_view MarshalText(TargetPipelineState state) { return String(state); }
std::string_view MarshalText(ActualPipelineState state) { return String(state); }

// The name is copied into a std::string, so the JSON value owns its text rather than viewing the
// table.
codec::Json MarshalYAML(TargetPipelineState state) { return std::string(String(state)); }
codec::Json MarshalYAML(ActualPipelineState state) { return std::string(String(state)); }

}  // namespace velquarin::service::v1alpha1::pipeline
