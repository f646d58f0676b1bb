#include "sdk/service/v1alpha2/states.hpp"

#include "core/codec/json_text.hpp"

namespace velquarin::service::v1alpha2 {
namespace {

template <std::size_t N>
std::string_view NameAt(const std::array<std::string_view, N>& names, std::int32_t value) {
  // Only the table's values occur; anything else reads as the first name.
  if (value < 0 || static_cast<std::size_t>(value) >= N) return names[0];
  return names[static_cast<std::size_t>(value)];
}

// The value of the first name of `order` equal to `text`, else 0.
template <std::size_t N, class State>
State Lookup(const std::array<std::string_view, N>& names, std::initializer_list<State> order, std::string_view text) {
  for (const State s : order) {
    if (names[static_cast<std::size_t>(s)] == text) return s;
  }
  return static_cast<State>(0);
}

std::string QuotedName(std::string_view name) {
  std::string out;
  codec::AppendJsonString(out, name, true);
  return out;
}

}  // namespace

std::string_view String(TargetObjectState state) { return NameAt(targetObjectStateStr, state); }
std::string_view String(ActualObjectState state) { return NameAt(actualObjectStateStr, state); }

void UnmarshalText(TargetObjectState& state, std::string_view text) {
  state = Lookup(targetObjectStateStr, {TargetObjectStateStopped, TargetObjectStateRunning}, text);
}

void UnmarshalText(ActualObjectState& state, std::string_view text) {
  state = Lookup(actualObjectStateStr,
                 {ActualObjectStateStarting, ActualObjectStateRunning, ActualObjectStateStopping,
                  ActualObjectStateRetrying, ActualObjectStateFailed, ActualObjectStateStopped},
                 text);
}

std::string MarshalJSON(TargetObjectState state) { return QuotedName(String(state)); }
std::string MarshalJSON(ActualObjectState state) { return QuotedName(String(state)); }

codec::Json MarshalYAML(TargetObjectState state) { return std::string(String(state)); }
codec::Json MarshalYAML(ActualObjectState state) { return std::string(String(state)); }

}  // namespace velquarin::service::v1alpha2
