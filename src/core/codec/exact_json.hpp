#pragma once
// Records that the platform hands out as they were stored (preview records)
// are printed with every integer exactly as it arrived: a generic value would
// squeeze 9007199254740993 or 123456789012345678901234567890 through a double,
// and would turn -0 into 0. ExactJson keeps such a value as its JSON text and
// writes it back in one normal form: compact, object keys in ascending byte
// order (the last of repeated keys wins), integers as received, other numbers
// in the shortest form that reads back (core::FormatFloatJSON), texts with
// U+2028/U+2029 escaped, invalid UTF-8 as U+FFFD, and '<', '>', '&' left to
// the enclosing encoder.

#include <string>
#include <string_view>

#include "core/codec/types.hpp"
#include "core/error.hpp"

namespace velquarin::codec {

struct ExactJson {
  std::string text;  // one valid JSON value; "" writes null

  // Integers of any length, kept as they are.
  static constexpr bool kExactNumbers = true;

  bool operator==(const ExactJson&) const = default;
};

// Appends the normal form of `json`, which must be valid JSON (CheckJson);
// an invalid text is its syntax error and appends nothing.
core::Status AppendExactJson(std::string& out, std::string_view json);

// Appends one JSON number literal in its normal form: an integer (no
// fraction, no exponent) as it is, any other number as the shortest text of
// its double value. A literal beyond the range of a double is an error.
core::Status AppendJsonNumber(std::string& out, std::string_view literal);

// Codec hooks.
core::Result<std::string> MarshalJSON(const ExactJson& value);
core::Status UnmarshalJSON(ExactJson& value, JsonValue& json);
// The generic value, for YAML; integers beyond 64 bits become doubles there.
core::Result<Json> MarshalYAML(const ExactJson& value);

}  // namespace velquarin::codec
