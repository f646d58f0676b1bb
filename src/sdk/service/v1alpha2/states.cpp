/*
 * Converts both state enums to and from their upper-case names using the name tables in the
 * header. String indexes the table by the enum value. UnmarshalText matches text only against the
 * listed non-UNKNOWN values, and the text and YAML forms both reuse String.
 */
#include "sdk/service/v1alpha2/states.hpp"

#include "sdk/service/state_names.hpp"

namespace velquarin::service::v1alpha2 {

std::string_view String(TargetObjectState state) { return NameAt(targetObjectStateStr, state); }
std::string_view String(ActualObjectState state) { return NameAt(actualObjectStateStr, state); }

void UnmarshalText(TargetObjectState& state, std::string_view text) {
  // UNKNOWN is not a candidate here; text that matches no listed name leaves UNKNOWN.
  state = LookupName(targetObjectStateStr, {TargetObjectStateStopped, TargetObjectStateRunning}, text);
}

void UnmarshalText(ActualObjectState& state, std::string_view text) {
  state = LookupName(actualObjectStateStr,
                     {ActualObjectStateStarting, ActualObjectStateRunning, ActualObjectStateStopping,
                      ActualObjectStateRetrying, ActualObjectStateFailed, ActualObjectStateStopped},
                     text);
}

std::string_view MarshalText(TargetObjectState state) { return String(state); }
std::string_view MarshalText(ActualObjectState state) { return String(state); }

// The view is copied into a std::string so the Json value owns its text.
codec::Json MarshalYAML(TargetObjectState state) { return std::string(String(state)); }
codec::Json MarshalYAML(ActualObjectState state) { return std::string(String(state)); }

}  // namespace velquarin::service::v1alpha2
