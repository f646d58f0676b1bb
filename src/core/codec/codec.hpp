#pragma once
// The one JSON and YAML codec of the program. Records declare their fields
// (core/codec/record.hpp); types that encode themselves declare hooks
// (core/codec/types.hpp); everything else (texts, booleans, numbers, core::Time,
// std::optional / std::shared_ptr, std::vector, std::map<std::string, V>,
// std::variant for writing, generic codec::Json values, codec::RawJson
// for reading a value as text, and YAML::Node for a YAML value kept as it was
// read, in YAML only) is known here. JSON is read straight from its
// text into records; no generic value is built on the way.
//
// Wire rules:
// - Record keys in declaration order; map keys ascending (JSON: byte order;
//   YAML: with digit runs compared by value); generic objects likewise.
// - Lists and maps of records are codec::List / codec::Map: an absent (or
//   null) one is written as null in JSON, a present empty one as [] / {}; YAML
//   writes both as [] / {}. An absent optional is null in both. A null entry
//   of a list of optional records stays an absent entry; in a list of records
//   (or maps) held by value it ends the JSON read with a NullListItem error.
// - Floats in the shortest form that reads back (core/numbers.hpp); JSON has no
//   form for NaN or infinities ("json: unsupported value: NaN").
// - Times as RFC 3339 with up to nine fractional digits, in their own zone.
// - A YAML::Node is written with its scalars as they were read (texts quoted
//   as they need) and its mapping keys in map order, at every depth.
// - Invalid UTF-8 in texts is written as U+FFFD, never an error.
// - Reading ignores unknown keys; JSON keys match exactly, else ignoring ASCII
//   case. JSON is strict about types (a number for a text is an error); YAML
//   takes any scalar as a text. Decode errors read like the platform's:
//   "json: cannot unmarshal number into Go struct field PhysicalField.type of
//   type schema.Type", "yaml: unmarshal errors:\n  line 3: cannot unmarshal
//   !!str `abc` into int". A JSON type mismatch does not stop the run (the rest
//   of the document is still read) and the first one is returned; YAML reports
//   all of them. A JSON syntax error leaves the target untouched.
// - Decoding into a value keeps what the document does not mention; maps get
//   the document's entries added, lists are replaced. A null YAML map key
//   reads as the empty text; a list or mapping as a key is a type error.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/codec/json_decode.hpp"
#include "core/codec/json_document.hpp"
#include "core/codec/json_encode.hpp"
#include "core/codec/json_reader.hpp"
#include "core/codec/json_text.hpp"
#include "core/codec/types.hpp"
#include "core/codec/yaml_codec.hpp"
#include "core/codec/yaml_reader.hpp"
#include "core/error.hpp"

namespace velquarin::codec {

struct JsonOptions {
  int indent = 0;           // blanks per level; 0 writes compact JSON
  bool escape_html = true;  // '<', '>', '&' in texts as \u003c, \u003e, \u0026
  // DEL and U+0080 to U+009F in texts as \u escapes: output that a terminal
  // may show, where they would act as controls.
  bool escape_controls = false;
};

// Appends the value as JSON text to `text`, without a trailing newline; after
// an error `text` holds an unfinished document. A writer of many documents
// keeps one text for all of them, so that each one needs no new memory.
template <class T>
core::Status EncodeJsonTo(std::string& text, const T& value, JsonOptions options = {}) {
  detail::JsonOut out(text, options.escape_html, options.escape_controls, options.indent);
  return detail::WriteJson(out, value);
}

// The value as JSON text, without a trailing newline.
template <class T>
core::Result<std::string> EncodeJson(const T& value, JsonOptions options = {}) {
  std::string text;
  if (auto status = EncodeJsonTo(text, value, options); !status) return core::Fail(status.error());
  return text;
}

// The value's JSON form as a generic value.
template <class T>
core::Result<Json> ToJsonValue(const T& value) {
  auto text = EncodeJson(value);
  if (!text) return core::Fail(text.error());
  return ParseJson(*text);
}

// Reads a parsed JSON value into `out`.
template <class T>
core::Status DecodeJsonValue(const Json& value, T& out) {
  detail::JsonIn in;
  detail::NodeValue node(value);
  if (auto status = detail::ReadJson(in, node, out); !status) return status;
  return in.Outcome();
}

namespace detail {

// Reads the text straight into `out` through simdjson, or nothing when the
// outcome is not the parsed value's: a text simdjson does not read, a key met
// twice, an error that stops the run. `capacity`: the readable bytes from
// text.data() on. `readable`: the text is a ReadableJson, checked whole and
// holding each key once in each object, so that a field met again (in
// another spelling) is read in place as the parsed value reads it, and an
// error that stops the run is the outcome, with what was read before it.
template <class T>
std::optional<core::Status> ReadJsonText(std::string_view text, std::size_t capacity, T& out, bool readable = false) {
  T decoded = out;
  JsonIn in;
  JsonReader reader(text, capacity);
  TextValue value(reader);
  const core::Status status = ReadJson(in, value, decoded);
  if (!status && readable && reader.ok()) {
    out = std::move(decoded);
    return status;
  }
  value.SkipUntaken();
  // A text checked whole needs only to have been read to its end; any other
  // is checked to its end.
  const bool whole = readable ? reader.AtEnd() : reader.Finish();
  if (!status || !whole || (in.repeated() && !readable)) return std::nullopt;
  out = std::move(decoded);
  return in.Outcome();
}

// Whether reading a T may ask for a value's text as the document has it: a
// raw or generic value, or a type of its own that keeps its numbers as text.
// The tape has no such text.
template <class T>
constexpr bool ReadsJsonText() {
  if constexpr (HasUnmarshalJSON<T>) {
    return KeepsExactNumbers<T>;
  } else if constexpr (std::same_as<T, RawJson> || std::same_as<T, Json>) {
    return true;
  } else if constexpr (IsOptional<T>) {
    return ReadsJsonText<PointeeOf<T>>();
  } else if constexpr (IsList<T>) {
    return ReadsJsonText<typename T::value_type>();
  } else if constexpr (IsStringMap<T>) {
    return ReadsJsonText<typename T::mapped_type>();
  } else if constexpr (IsRecord<T>) {
    bool any = false;
    ForEachField<T>([&](const auto& spec) {
      if constexpr (!std::same_as<std::decay_t<decltype(spec)>, ConstantSpec>) {
        any = any || ReadsJsonText<typename std::decay_t<decltype(spec)>::member_type>();
      }
    });
    return any;
  } else {
    return false;
  }
}

// Reads the text's tape into `out`, or nothing when the outcome is not the
// parsed value's: a text the tape does not take, or a read that asked for
// text or read a 0 into a float where the text may hold -0, which `to_text`
// sends on to the text reader; a key met twice or an error that stops the
// run, which the text reader would meet as well.
template <class T>
std::optional<core::Status> ReadJsonTape(std::string_view text, std::size_t capacity, T& out, bool& to_text) {
  JsonTape tape;
  to_text = true;
  if (!tape.Parse(text, capacity)) return std::nullopt;
  T decoded = out;
  JsonIn in;
  TapeRun run;
  TapeValue value(tape.Root(), run);
  const bool read = ReadJson(in, value, decoded).has_value();
  to_text = run.needs_text || (run.zero_in_float && MayHoldNegativeZero(text));
  if (!read || to_text || in.repeated()) return std::nullopt;
  out = std::move(decoded);
  return in.Outcome();
}

// What the tape leaves: the text reader, unless `to_text` says it would meet
// what the tape met, then the rare rest.
template <class T>
core::Status DecodeAfterTape(std::string_view text, std::size_t capacity, T& out, bool to_text) {
  if (to_text) {
    if (auto read = ReadJsonText(text, capacity, out)) return *read;
  }
  // The rare rest: strings that simdjson refuses (invalid UTF-8, unpaired
  // surrogates), keys given twice, errors that stop the run. The text that
  // settles them as the parsed value does is read again, keeping what a
  // parsed value loses: every digit of a number a type of its own keeps as
  // text, the literal an error names, and the numbers no field reads, which
  // are passed over whatever their size.
  auto readable = ReadableJson(text);
  if (!readable) return core::Fail(readable.error());
  if (auto read = ReadJsonText(std::string_view(*readable), readable->size(), out, true)) return *read;
  // What simdjson does not read at all (a document that is one scalar) and
  // a number beyond a double that a generic value or a value kept as text
  // holds: the parsed value, with its texts.
  auto parsed = ParseJson(text);
  if (!parsed) return core::Fail(parsed.error());
  return DecodeJsonValue(*parsed, out);
}

template <class T>
core::Status DecodeJsonText(std::string_view text, std::size_t capacity, T& out) {
  // The tape first: stepping along it costs less than reading the text a
  // value at a time, which remains for what the tape cannot read.
  bool to_text = true;
  if constexpr (!ReadsJsonText<T>()) {
    if (auto read = ReadJsonTape(text, capacity, out, to_text)) return *read;
  }
  return DecodeAfterTape(text, capacity, out, to_text);
}

}  // namespace detail

// Reads a JSON text into `out`; the outcome is the one DecodeJsonValue gives
// for the parsed text.
template <class T>
core::Status DecodeJsonInto(std::string_view text, T& out) {
  return detail::DecodeJsonText(text, text.size(), out);
}

// Like DecodeJsonInto, reading in place when the string has kJsonPadding
// bytes to spare behind its text (a response body reserves them).
template <class T>
core::Status DecodeJsonStringInto(const std::string& text, T& out) {
  return detail::DecodeJsonText(text, text.capacity(), out);
}

template <class T>
core::Result<T> DecodeJson(std::string_view text) {
  T out{};
  if (auto status = DecodeJsonInto(text, out); !status) return core::Fail(status.error());
  return out;
}

// One block-style YAML document with four-space indentation, ending in a
// newline, without "---".
template <class T>
core::Result<std::string> EncodeYaml(const T& value) {
  YamlOut root;
  if (auto status = detail::ToYaml(value, root); !status) return core::Fail(status.error());
  return EmitYaml(root);
}

template <class T>
core::Status DecodeYamlNode(const YAML::Node& node, T& out) {
  detail::YamlIn in;
  if (auto status = detail::ReadYaml(in, node, out); !status) return status;
  return in.Outcome();
}

// Reads the first document of `text` into `out`; a text without a document
// changes nothing and is no error. A JSON object reads as YAML reads it, with
// keys of any length (core/codec/json_document.hpp).
template <class T>
core::Status DecodeYamlInto(std::string_view text, T& out) {
  auto document = LoadFirstDocument(text);
  if (!document) return core::Fail(document.error());
  if (!*document) return core::Ok();
  return DecodeYamlNode(**document, out);
}

template <class T>
core::Result<T> DecodeYaml(std::string_view text) {
  T out{};
  if (auto status = DecodeYamlInto(text, out); !status) return core::Fail(status.error());
  return out;
}

// Like DecodeYamlInto, for readers of a document stream: a text without a
// document is the error "EOF".
template <class T>
core::Status DecodeYamlDocument(std::string_view text, T& out) {
  auto document = LoadFirstDocument(text);
  if (!document) return core::Fail(document.error());
  if (!*document) return core::Fail(std::string(messages::kYamlEOF));
  return DecodeYamlNode(**document, out);
}

}  // namespace velquarin::codec
