/*
 * Builds every error text of the codec with fmt::format, one function per message and no shared
 * state. QuoteChar feeds InvalidCharacter, and NumberValue builds the `value` part that
 * JsonTypeError takes. YamlTypeError makes single report lines that YamlTypeErrors then joins
 * under one heading.
 */
#include "core/codec/messages.hpp"

#include <fmt/format.h>

#include "core/error.hpp"
#include "core/gotext.hpp"
#include "core/numbers.hpp"
#include "core/utf8.hpp"

namespace velquarin::codec::messages {

std::string QuoteChar(unsigned char c) {
  // Both quote bytes are handled before the generic path: inside single quotes, a single quote
  // must be escaped and a double quote need not be.
  if (c == '\'') return R"('\'')";
  if (c == '"') return R"('"')";
  // The byte read as a code point, in %q form between single quotes.
  std::string rune;
  core::AppendRune(rune, c);
  const std::string q = core::Quote(rune);
  // Strips the outer double quotes of Quote's result and puts single quotes around what is left,
  // so byte 0x0A gives '\n'.
  return "'" + q.substr(1, q.size() - 2) + "'";
}

std::string InvalidCharacter(unsigned char c, std::string_view context) {
  return fmt::format("invalid character {} {}", QuoteChar(c), context);
}

std::string JsonTypeError(std::string_view value, std::string_view struct_name, std::string_view field_path,
                          std::string_view type) {
  // Only when both struct and field are empty does the value-level form apply; a struct name alone
  // still takes the struct-field form.
  if (struct_name.empty() && field_path.empty()) {
    return fmt::format("json: cannot unmarshal {} into Go value of type {}", value, type);
  }
  return fmt::format("json: cannot unmarshal {} into Go struct field {}.{} of type {}", value, struct_name, field_path,
                     type);
}

std::string NumberValue(std::string_view literal) { return "number " + core::OutsideText(literal); }

std::string JsonNullListItem(std::string_view type) {
  return fmt::format("json: cannot unmarshal null into an item of Go value of type {}", type);
}

std::string JsonUnsupportedValue(double x) { return fmt::format("json: unsupported value: {}", core::FormatFloatG(x)); }

std::string JsonUnsupportedType(std::string_view type) { return fmt::format("json: unsupported type: {}", type); }

std::string JsonMarshalerError(std::string_view type, std::string_view cause) {
  return fmt::format("json: error calling MarshalJSON for type {}: {}", type, cause);
}

std::string YamlTypeError(int line, std::string_view tag, std::string_view value, bool scalar, std::string_view type) {
  std::string shown;
  if (scalar) {
    // Scalars longer than ten bytes are cut to seven bytes and "...": a 12-byte "abcdefghijkl"
    // shows as `abcdefg...`, while a 10-byte value shows whole.
    shown = value.size() > 10 ? fmt::format(" `{}...`", value.substr(0, 7)) : fmt::format(" `{}`", value);
  }
  return fmt::format("line {}: cannot unmarshal {}{} into {}", line, tag, shown, type);
}

std::string YamlDuplicateKey(int line, std::string_view key, int first_line) {
  // The key is first cut as outside text, then quoted.
  return fmt::format("line {}: mapping key {} already defined at line {}", line, core::Quote(core::OutsideText(key)),
                     first_line);
}

std::string YamlTypeErrors(const std::vector<std::string>& lines) {
  // An empty list still yields the heading, ending in "\n  ".
  return fmt::format("yaml: unmarshal errors:\n  {}", fmt::join(lines, "\n  "));
}

std::string YamlSyntaxError(int line, std::string_view message) {
  return fmt::format("yaml: line {}: {}", line, message);
}

}  // namespace velquarin::codec::messages
