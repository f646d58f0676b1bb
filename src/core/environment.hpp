#pragma once
// The process environment is read once, by the entry point; what reads a
// variable below it takes a lookup, so that tests pass a table instead of
// changing the process's variables.

#include <functional>
#include <optional>
#include <string>

namespace velquarin::core {

// The value of the variable `name`; nullopt when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

}  // namespace velquarin::core
