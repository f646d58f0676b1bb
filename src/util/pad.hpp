#pragma once
// Column padding as the program's tables and detail views count it: in Unicode
// code points (an invalid byte counts as one), never in bytes or display
// cells, and never cutting a longer text.

#include <cstddef>
#include <string>
#include <string_view>

namespace velquarin::util {

// The number of code points of s; each byte that starts no valid UTF-8
// sequence counts as one.
[[nodiscard]] std::size_t RuneCount(std::string_view s);

// s followed by blanks up to width code points ("%-*s").
[[nodiscard]] std::string PadRight(std::string_view s, std::size_t width);

}  // namespace velquarin::util
