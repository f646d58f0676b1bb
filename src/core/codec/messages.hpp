#pragma once
// Every error text of the codec, in the words of the platform's own decoders.

#include <string>
#include <string_view>
#include <vector>

namespace velquarin::codec::messages {

// JSON syntax.
inline constexpr std::string_view kUnexpectedEnd = "unexpected end of JSON input";
// A byte as the syntax errors show it: 'x', '\n', '"'.
std::string QuoteChar(unsigned char c);
// "invalid character 'x' looking for beginning of value"
std::string InvalidCharacter(unsigned char c, std::string_view context);
inline constexpr std::string_view kMaxDepth = "exceeded max depth";

// JSON types. `value` is "string", "number", "number 300" (NumberValue),
// "bool", "array" or "object"; with no struct or field the value-level form is
// used.
std::string JsonTypeError(std::string_view value, std::string_view struct_name, std::string_view field_path,
                          std::string_view type);
// "number " and the literal as the document wrote it, cut as any outside
// text is (core::OutsideText): a literal may run to megabytes.
std::string NumberValue(std::string_view literal);
// A null where a list of records needs a record; `type` is the list's ("[]pipeline.Pipeline").
std::string JsonNullListItem(std::string_view type);
std::string JsonUnsupportedValue(double x);
std::string JsonUnsupportedType(std::string_view type);
std::string JsonMarshalerError(std::string_view type, std::string_view cause);
inline constexpr std::string_view kTimeNotJsonString = "Time.UnmarshalJSON: input is not a JSON string";
inline constexpr std::string_view kTimeYearOutOfRange = "Time.MarshalJSON: year outside of range [0,9999]";

// YAML. One line of a type-error report: "line 3: cannot unmarshal !!int `5` into bool".
std::string YamlTypeError(int line, std::string_view tag, std::string_view value, bool scalar, std::string_view type);
std::string YamlDuplicateKey(int line, std::string_view key, int first_line);
// "yaml: unmarshal errors:\n  " and the lines joined with "\n  ".
std::string YamlTypeErrors(const std::vector<std::string>& lines);
std::string YamlSyntaxError(int line, std::string_view message);
// Reading a document from a stream that holds none.
inline constexpr std::string_view kYamlEOF = "EOF";

}  // namespace velquarin::codec::messages
