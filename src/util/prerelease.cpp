/*
 * Tells development and prerelease builds from releases, by giving the text a leading "v" and
 * asking the semver parser.
 */
#include "util/prerelease.hpp"

#include <string>

#include "util/semver/semver.hpp"

namespace velquarin::util {

bool IsPrerelease(std::string_view version) {
  if (version == "dev") return true;
  if (version.empty()) return false;
  std::string v(version);
  if (v.front() != 'v') v.insert(v.begin(), 'v');
  return semver::IsValid(v) && !semver::Prerelease(v).empty();
}

}  // namespace velquarin::util
