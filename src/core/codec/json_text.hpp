#pragma once
// JSON at the level of text: syntax checking with the decoder's error texts,
// parsing into generic values, string quoting, compacting and indenting.

#include <optional>
#include <string>
#include <string_view>

#include "core/codec/types.hpp"
#include "core/error.hpp"

namespace velquarin::codec {

// The syntax error of `text` read as one JSON document, or nullopt when valid.
std::optional<std::string> CheckJsonSyntax(std::string_view text);

// The checks ParseJson makes, without building a value: the syntax error, or
// a number beyond the range of a double, as ParseJson reports them.
core::Status CheckJson(std::string_view text);

// One JSON document as a generic value. Integers stay exact (64-bit); invalid
// UTF-8 and unpaired surrogate escapes in strings read as U+FFFD.
core::Result<Json> ParseJson(std::string_view text);

// Whether AppendJsonString writes anything of `s` other than as it is.
bool NeedsEscapes(std::string_view s, bool escape_html);

// Appends `s` as a JSON string: control characters, '"' and '\\' escaped,
// U+2028/U+2029 as \u2028/\u2029, invalid UTF-8 as \ufffd, and with
// `escape_html` also '<', '>', '&' as \u003c, \u003e, \u0026.
void AppendJsonString(std::string& out, std::string_view s, bool escape_html);

// Appends a valid JSON text without insignificant white space; with
// `escape_html` '<', '>', '&' and U+2028/U+2029 become escapes. An invalid
// text is a syntax error.
core::Status AppendCompactJson(std::string& out, std::string_view json, bool escape_html);

// Re-indents compact JSON: one member or element per line, `indent` blanks per
// level, ": " after keys, empty objects and arrays kept as {} and [].
std::string IndentJson(std::string_view compact, int indent);
// The same, appended to `out` as if `compact` stood `depth` levels deep.
void AppendIndentedJson(std::string& out, std::string_view compact, int indent, int depth);

}  // namespace velquarin::codec
