#pragma once
// Writing JSON text: string quoting, compacting and indenting.

#include <string>
#include <string_view>

#include "core/codec/plain_run.hpp"
#include "core/error.hpp"

namespace velquarin::codec {

// Whether AppendJsonString might write anything of `s` other than as it is:
// DEL and any byte from 0x80 up count.
inline bool NeedsEscapes(std::string_view s, bool escape_html) { return !IsPlainAscii(s, escape_html); }

// Appends `s` as a JSON string: control characters, '"' and '\\' escaped,
// U+2028/U+2029 as \u2028/\u2029, invalid UTF-8 as \ufffd; with
// `escape_html` also '<', '>', '&' as \u003c, \u003e, \u0026, and with
// `escape_controls` DEL and U+0080 to U+009F as \u007f and \u0080 to \u009f.
void AppendJsonString(std::string& out, std::string_view s, bool escape_html, bool escape_controls = false);

// Appends a valid JSON text without insignificant white space; with
// `escape_html` '<', '>', '&' and U+2028/U+2029 become escapes, with
// `escape_controls` DEL and U+0080 to U+009F in strings. An invalid text is a
// syntax error.
core::Status AppendCompactJson(std::string& out, std::string_view json, bool escape_html, bool escape_controls = false);

// Appends compact JSON re-indented as if it stood `depth` levels deep: one
// member or element per line, `indent` blanks per level, ": " after keys,
// empty objects and arrays kept as {} and [].
void AppendIndentedJson(std::string& out, std::string_view compact, int indent, int depth);

}  // namespace velquarin::codec
