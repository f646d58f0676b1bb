#pragma once
// Every path by which the codec reads JSON into a record, for the tests and
// the fuzz target that check the paths agree: on the outcome, the error
// text, and the record they leave behind.

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "core/codec/codec.hpp"

namespace velquarin::testing {

// The reference: the text parsed into a generic value, then decoded.
template <class T>
core::Status ThroughParsedValue(std::string_view text, T& out) {
  auto parsed = codec::ParseJson(text);
  if (!parsed) return core::Fail(parsed.error());
  return codec::DecodeJsonValue(*parsed, out);
}

// Straight from the text, through a padded copy (the tape first).
template <class T>
core::Status ThroughText(std::string_view text, T& out) {
  return codec::DecodeJsonInto(text, out);
}

// From the text a value at a time, without the tape.
template <class T>
core::Status ThroughTextReader(std::string_view text, T& out) {
  return codec::detail::DecodeAfterTape(text, text.size(), out, true);
}

// As a response body comes: in a string with room behind the text, read in place.
template <class T>
core::Status ThroughBody(std::string_view text, T& out) {
  std::string body;
  body.reserve(text.size() + codec::kJsonPadding);
  body.assign(text);
  return codec::DecodeJsonStringInto(body, out);
}

template <class T>
inline constexpr std::array kDecodePaths = {
    &ThroughParsedValue<T>,
    &ThroughText<T>,
    &ThroughBody<T>,
    &ThroughTextReader<T>,
};
inline constexpr std::size_t kDecodePathCount = 4;

// Whether the parsed value refuses the text for a number beyond the range of
// a double, which the paths that read the text take: a value kept as text
// (codec::ExactJson) keeps an integer of any length, a value under a key the
// record lacks is passed over, and one a field reads is that field's type
// error.
inline bool ParsedValueRefusesANumber(std::string_view text) {
  const auto parsed = codec::ParseJson(text);
  return !parsed && parsed.error().message().starts_with("json: cannot unmarshal number ");
}

// The outcome with the number its type error names written as the parsed
// value names it: the parsed value holds the number, no longer its literal,
// where the paths that read the text name the literal ("1.50", not "1.5").
inline std::string NumbersAsParsed(std::string outcome) {
  constexpr std::string_view kNumber = "json: cannot unmarshal number ";
  std::size_t begin = outcome.starts_with("error: ") ? std::string_view("error: ").size() : 0;
  if (outcome.compare(begin, kNumber.size(), kNumber) != 0) return outcome;
  begin += kNumber.size();
  const std::size_t end = outcome.find(" into Go ", begin);
  if (end == std::string::npos) return outcome;
  const std::string literal = outcome.substr(begin, end - begin);
  const bool number = !literal.empty() && (literal[0] == '-' || (literal[0] >= '0' && literal[0] <= '9'));
  if (!number || codec::CheckJsonSyntax(literal)) return outcome;
  return outcome.replace(begin, end - begin, codec::detail::NumberText(codec::ReadJsonNumberLiteral(literal)));
}

// What one path made of a text.
struct PathResult {
  std::string outcome;  // "ok" or "error: " and the error text
  std::string record;   // the record left behind, written as JSON (or the writer's error)

  bool operator==(const PathResult&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const PathResult& r) {
    return out << r.outcome << " | " << r.record;
  }
};

template <class T>
PathResult DecodeThrough(std::size_t path, std::string_view text) {
  T out{};
  const core::Status status = kDecodePaths<T>[path](text, out);
  const auto written = codec::EncodeJson(out);
  return {status ? "ok" : "error: " + status.error().message(),
          written ? *written : "unwritable: " + written.error().message()};
}

// Whether simdjson reads the text into T itself, rather than leaving it to
// the parsed value.
template <class T>
bool ReadStraight(std::string_view text) {
  T out{};
  return codec::detail::ReadJsonText(text, text.size(), out).has_value();
}

// Whether the tape reads the text into T itself, rather than leaving it to
// the text reader or the parsed value.
template <class T>
bool ReadFromTape(std::string_view text) {
  if constexpr (codec::detail::ReadsJsonText<T>()) {
    return false;
  } else {
    T out{};
    bool to_text = true;
    return codec::detail::ReadJsonTape(text, text.size(), out, to_text).has_value();
  }
}

}  // namespace velquarin::testing

namespace velquarin::testing {

// A document and what every path must make of it, read into one record type.
struct PathCase {
  std::string name;
  std::string text;
  bool straight;        // simdjson reads it itself, without the parsed value
  bool tape;            // and the tape reads it, without the text reader
  std::string outcome;  // of every path: "ok" or "error: " and the text
  PathResult (*decode)(std::size_t path, std::string_view text);
  bool (*read_straight)(std::string_view text);
  bool (*read_from_tape)(std::string_view text);

  friend void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }
};

// `tape`: whether the tape reads it, when that differs from `straight` for a
// record that the tape may read.
template <class T>
PathCase CaseFor(std::string name, std::string text, bool straight, std::string outcome,
                 std::optional<bool> tape = std::nullopt) {
  const bool read_by_tape = tape.value_or(straight && !codec::detail::ReadsJsonText<T>());
  return {std::move(name),    std::move(text),   straight,         read_by_tape,
          std::move(outcome), &DecodeThrough<T>, &ReadStraight<T>, &ReadFromTape<T>};
}

}  // namespace velquarin::testing
