#pragma once
// Pipeline bodies as the platform writes them: keys in the record's order,
// empty optional keys left out, and which keys belong to a version.

#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/time.hpp"
#include "support/platform/wire.hpp"

namespace velquarin::testing {

inline constexpr const char* kSql = "SQL";
inline constexpr const char* kCustom = "CUSTOM_JAR";

// What one version holds; the rest belongs to the pipeline.
extern const std::set<std::string, std::less<>> kVersionedKeys;

// A full pipeline: the keys of `fields` in record order, defaults of a new
// stopped SQL pipeline created at `now` for the keys it lacks.
Json CanonicalPipeline(const Json& fields, const core::Time& now);
// The keys of the pipeline that one version holds.
Json VersionedPart(const Json& pipeline);
// The first key of a request body that is not among `allowed`.
std::optional<std::string> UnknownKey(const Json& body, std::initializer_list<std::string_view> allowed);

}  // namespace velquarin::testing
