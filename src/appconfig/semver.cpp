/*
 * Wraps version text for the semantic-version helpers, which expect a leading "v".
 */
#include "appconfig/semver.hpp"

#include "util/semver/semver.hpp"

namespace velquarin::appconfig {

// For example "1.2.0" becomes "v1.2.0", while "v1.2.0" is kept as it is.
Semver::Semver(std::string_view text) : text_(text.starts_with('v') ? std::string(text) : "v" + std::string(text)) {}

bool Semver::IsValid() const { return util::semver::IsValid(text_); }

std::string Semver::Major() const { return util::semver::Major(text_); }

int Semver::CompareTo(const Semver& other) const { return util::semver::Compare(text_, other.text_); }

}  // namespace velquarin::appconfig
