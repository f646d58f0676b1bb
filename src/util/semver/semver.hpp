#pragma once
// Semantic versions written with a leading "v" ("v1.9.0-pre.2+build"). The
// short forms "v1" and "v1.2" are valid and stand for "v1.0.0" and "v1.2.0".

#include <string>
#include <string_view>

namespace velquarin::util::semver {

[[nodiscard]] bool IsValid(std::string_view v);
// "v" and the major number ("v1"); "" for an invalid version.
[[nodiscard]] std::string Major(std::string_view v);
// The prerelease part with its "-" ("-pre.2"); "" when there is none or v is invalid.
[[nodiscard]] std::string Prerelease(std::string_view v);
// -1, 0 or +1 by precedence (build parts ignored); an invalid version is
// lower than every valid one and equal to other invalid ones.
[[nodiscard]] int Compare(std::string_view v, std::string_view w);

}  // namespace velquarin::util::semver
