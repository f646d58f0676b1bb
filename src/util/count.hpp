#pragma once
// How many results the preview commands show.

#include <cstdint>

#include "core/error.hpp"

namespace velquarin::util {

inline const core::Error ErrCountCannotBeNegative = core::Error::Sentinel("count cannot be negative");

// A count of 0 shows everything available; any other count at most that many.
[[nodiscard]] std::int64_t EffectiveNumberOfResults(std::int64_t count, std::int64_t available);
[[nodiscard]] std::int64_t Min(std::int64_t a, std::int64_t b);

}  // namespace velquarin::util
