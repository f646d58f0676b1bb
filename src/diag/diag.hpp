#pragma once
// The build's version text, set when the program is built.

#include <string_view>

namespace velquarin::diag {

extern const std::string_view Tag;

// Whether the build's version text is a prerelease.
[[nodiscard]] bool IsPrerelease();

}  // namespace velquarin::diag
