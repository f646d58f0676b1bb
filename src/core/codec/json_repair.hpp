#pragma once
// Reading JSON text into generic values the way the platform's decoder reads
// it: strings are repaired first, since the parser refuses what that decoder
// replaces. And the text the strict readers take in place of a parsed value.

#include <string>
#include <string_view>

#include "core/codec/types.hpp"
#include "core/error.hpp"

namespace velquarin::codec {

// One JSON document as a generic value. Integers stay exact (64-bit); invalid
// UTF-8 and unpaired surrogate escapes in strings read as U+FFFD.
core::Result<Json> ParseJson(std::string_view text);

// A text that passed CheckJson, with every invalid UTF-8 byte and every
// unpaired surrogate escape in its strings replaced by U+FFFD: the text
// strict readers read as ParseJson reads the original.
std::string RepairJsonStrings(std::string_view text);

// The text that the strict readers read as ParseJson reads `text`, but for
// numbers, which stay as written, of any size: refused for the syntax error
// or the nesting beyond kMaxJsonReadDepth that ParseJson refuses; strings
// repaired; and each key that an object gives more than once held once, in
// its first place with its last value, as the parsed value holds it.
core::Result<std::string> ReadableJson(std::string_view text);

}  // namespace velquarin::codec
