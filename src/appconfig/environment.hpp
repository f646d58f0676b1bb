#pragma once
// What the program takes from the process environment. The entry point reads
// it once, before the command tree is built; everything below gets it, or the
// part it needs, as a value.

#include <optional>
#include <string>
#include <string_view>

#include "core/environment.hpp"
#include "sdk/http/transport.hpp"

namespace velquarin::appconfig {

inline constexpr std::string_view kApiVersionVariable = "VELQUARIN_API_VERSION";

struct Environment {
  std::string Home = {};                     // HOME: the configuration and auth files below it; "" when unset
  std::string ApiVersion = {};               // VELQUARIN_API_VERSION: which command tree; "" when unset
  std::optional<std::string> Features = {};  // VELQUARIN_FEATURES; nullopt when unset
  http::CurlSettings Http = {};              // the proxy and certificate variables
  std::string Path = {};                     // PATH: where the browser launcher is looked for
};

Environment EnvironmentFrom(const core::EnvironmentLookup& lookup);

}  // namespace velquarin::appconfig
