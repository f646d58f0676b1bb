#pragma once
// A process environment as a table, for what takes an environment lookup.

#include <map>
#include <optional>
#include <string>

#include "core/environment.hpp"

namespace velquarin::testing {

// The variables of the table are set, every other one is unset.
inline core::EnvironmentLookup LookupIn(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

}  // namespace velquarin::testing
