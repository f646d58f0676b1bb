#pragma once
// Checking JSON text, with the error texts of the platform's decoder.

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::codec {

// The syntax error of `text` read as one JSON document, or nullopt when valid.
std::optional<std::string> CheckJsonSyntax(std::string_view text);

class CheckedJson;

// The syntax check, as a value the cursor takes. Numbers pass at any size:
// what reads one decides whether it holds it (a value kept as text keeps an
// integer of any length, a value nobody reads is passed over).
core::Result<CheckedJson> CheckJsonText(std::string_view text);

// The checks ParseJson makes, without building a value: the syntax error, or
// a number with a fraction or an exponent beyond the range of a double, as
// ParseJson reports them. An integer literal passes at any length (a parsed
// value, which holds numbers as doubles, still refuses one beyond a double's
// range).
core::Status CheckJson(std::string_view text);

// A text that CheckJsonText accepted; only the check makes one, so that a
// reader that trusts its input (JsonCursor) never sees any other.
class CheckedJson {
 public:
  [[nodiscard]] std::string_view text() const { return text_; }

 private:
  explicit CheckedJson(std::string_view text) : text_(text) {}
  friend core::Result<CheckedJson> CheckJsonText(std::string_view text);

  std::string_view text_;
};

}  // namespace velquarin::codec
