/*
 * Caps a requested count at what is available, with 0 meaning all: 0 of 7 gives 7, 3 of 7 gives 3.
 */
#include "util/count.hpp"

namespace velquarin::util {

std::int64_t EffectiveNumberOfResults(std::int64_t count, std::int64_t available) {
  if (count == 0) return available;
  return Min(count, available);
}

std::int64_t Min(std::int64_t a, std::int64_t b) { return a < b ? a : b; }

}  // namespace velquarin::util
