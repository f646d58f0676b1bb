/*
 * Holds the version text the build sets and asks util::IsPrerelease whether it is a prerelease.
 */
#include "diag/diag.hpp"

#include "util/prerelease.hpp"

#ifndef VELQUARIN_VERSION
#error "VELQUARIN_VERSION must be set by the build"
#endif

namespace velquarin::diag {

constinit const std::string_view Tag = VELQUARIN_VERSION;

bool IsPrerelease() { return util::IsPrerelease(Tag); }

}  // namespace velquarin::diag
