#pragma once

#include <string_view>

namespace velquarin::util {

// "dev" is a prerelease, "" is not; anything else (with a "v" put in front
// unless it has one) when it is a valid semantic version with a prerelease part.
[[nodiscard]] bool IsPrerelease(std::string_view version);

}  // namespace velquarin::util
