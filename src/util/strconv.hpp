#pragma once
// Number and boolean parsing with the accepted forms and error texts of the
// platform's conventions: `strconv.ParseInt: parsing "x": invalid syntax`.

#include <cstdint>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::util {

// base 0 takes the base from a "0x", "0o", "0b" or "0" prefix and allows "_"
// between digits; bitSize 0 means 64.
core::Result<std::int64_t> ParseInt(std::string_view s, int base, int bitSize);
core::Result<std::uint64_t> ParseUint(std::string_view s, int base, int bitSize);
// Decimal, as ParseInt(s, 10, 64), reported as Atoi.
core::Result<std::int64_t> Atoi(std::string_view s);
// 1 t T TRUE true True / 0 f F FALSE false False.
core::Result<bool> ParseBool(std::string_view s);

}  // namespace velquarin::util
