#pragma once
// What the JSON decoder reads from: a parsed generic value (NodeValue), the
// tape simdjson parsed the text into (TapeValue), or the text itself through
// simdjson (TextValue). All offer the same operations, so that one decoder
// serves them all; the tape and the text skip building a tree.

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/codec/json_reader.hpp"
#include "core/codec/json_repair.hpp"
#include "core/codec/json_tape.hpp"
#include "core/codec/plain_run.hpp"
#include "core/codec/types.hpp"
#include "core/error.hpp"

namespace velquarin::codec::detail {

class NodeValue {
 public:
  // A parsed object holds each key once.
  static constexpr bool kMayRepeatKeys = false;

  explicit NodeValue(const Json& node) : node_(node) {}

  [[nodiscard]] bool is_null() const { return node_.is_null(); }
  [[nodiscard]] bool is_boolean() const { return node_.is_boolean(); }
  [[nodiscard]] bool is_number() const { return node_.is_number(); }
  [[nodiscard]] bool is_string() const { return node_.is_string(); }
  [[nodiscard]] bool is_array() const { return node_.is_array(); }
  [[nodiscard]] bool is_object() const { return node_.is_object(); }
  [[nodiscard]] std::string_view describe() const;

  bool get_bool() { return node_.get<bool>(); }
  void read_string(std::string& out) { out = node_.get_ref<const std::string&>(); }
  // A string value's text.
  std::string_view get_string_view() { return node_.get_ref<const std::string&>(); }
  [[nodiscard]] JsonNumber number() const {
    if (node_.is_number_unsigned()) return node_.get<std::uint64_t>();
    if (node_.is_number_integer()) return node_.get<std::int64_t>();
    return node_.get<double>();
  }
  // A parsed value no longer has the literal it was read from: the number
  // as the document could have written it.
  [[nodiscard]] std::string number_literal() const;
  // Calls fn with the whole value as a generic value.
  template <class Fn>
  core::Status with_json(Fn&& fn) {
    return fn(node_);
  }
  // The whole value as JSON text (a parsed value holds no number that a double cannot).
  [[nodiscard]] std::string text() const { return node_.dump(-1, ' ', false, Json::error_handler_t::replace); }
  // Calls fn(NodeValue&) for every element, in order, until one fails.
  template <class Fn>
  core::Status for_each_element(Fn&& fn) {
    for (const auto& element : node_) {
      NodeValue value(element);
      if (auto status = fn(value); !status) return status;
    }
    return core::Ok();
  }
  // Calls fn(key, NodeValue&) for every member, in order, until one fails.
  template <class Fn>
  core::Status for_each_member(Fn&& fn) {
    for (const auto& [key, member] : node_.items()) {
      NodeValue value(member);
      if (auto status = fn(std::string_view(key), value); !status) return status;
    }
    return core::Ok();
  }
  // Calls fn(index, NodeValue&) for every member whose key names a field of
  // `keys` (FindJsonField), in order, until one fails.
  template <class Fn>
  core::Status for_each_field(JsonFieldKeys keys, Fn&& fn) {
    std::size_t likely = 0;
    return for_each_member([&](std::string_view key, NodeValue& value) -> core::Status {
      const int index = FindJsonField(keys, key, likely);
      if (index < 0) return core::Ok();
      likely = static_cast<std::size_t>(index) + 1;
      return fn(index, value);
    });
  }

 private:
  const Json& node_;
};

// The kind tests of a source that learns a value's kind before reading it.
class KnownKind {
 public:
  explicit KnownKind(JsonKind kind) : kind_(kind) {}

  [[nodiscard]] bool is_null() const { return kind_ == JsonKind::Null; }
  [[nodiscard]] bool is_boolean() const { return kind_ == JsonKind::Boolean; }
  [[nodiscard]] bool is_number() const { return kind_ == JsonKind::Number; }
  [[nodiscard]] bool is_string() const { return kind_ == JsonKind::String; }
  [[nodiscard]] bool is_array() const { return kind_ == JsonKind::Array; }
  [[nodiscard]] bool is_object() const { return kind_ == JsonKind::Object; }
  [[nodiscard]] std::string_view describe() const { return KindName(kind_); }

 private:
  JsonKind kind_;
};

// What a read of a tape met that only the text can settle.
struct TapeRun {
  bool needs_text = false;     // a value's text as the document has it
  bool zero_in_float = false;  // an integer 0 read into a float: the text may have written -0
};

// A value of a document parsed whole onto a tape (JsonTape), which checked all
// of it. The tape has no text to give: a read that asks for a value's text as
// the document has it marks the run, which is then read again through
// TextValue (the codec reads types that keep such text from the text alone).
class TapeValue : public KnownKind {
 public:
  // A text may hold a key twice in one object; a parsed value keeps one of them.
  static constexpr bool kMayRepeatKeys = true;

  [[gnu::always_inline]] TapeValue(JsonTapeValue value, TapeRun& run)
      : KnownKind(value.Kind()), value_(value), run_(run) {}

  bool get_bool() { return value_.Bool(); }
  void read_string(std::string& out) { AssignShort(out, value_.String()); }
  std::string_view get_string_view() { return value_.String(); }
  JsonNumber number() { return value_.Number(); }
  // The tape keeps the literal -0 as 0, which a float reads as negative
  // zero: the run is marked for the text to settle.
  void integer_zero_read_as_float() { run_.zero_in_float = true; }
  // The tape has the number, not its literal. An integer that does not fit
  // reads back as it was written (JSON writes an integer one way, but for
  // -0, which fits every type); for any other number the run is marked, and
  // the text reader reads it again.
  std::string number_literal() {
    const JsonNumber number = value_.Number();
    if (std::holds_alternative<double>(number)) {
      run_.needs_text = true;
      return {};
    }
    return std::visit([](auto v) { return std::to_string(v); }, number);
  }
  // Raw and generic values are never read from the tape (ReadsJsonText); a
  // type's own decoder that asks for its value's text marks the run instead.
  std::string_view text() {
    run_.needs_text = true;
    return {};
  }

  // How many elements the array holds, at most: room for them can be made at once.
  [[nodiscard]] std::size_t size_hint() const { return value_.Count(); }
  template <class Fn>
  core::Status for_each_element(Fn&& fn) {
    for (JsonTapeValue element = value_.FirstChild(); !element.End(); element = element.Next()) {
      TapeValue value(element, run_);
      if (auto status = fn(value); !status) return status;
    }
    return core::Ok();
  }
  template <class Fn>
  core::Status for_each_member(Fn&& fn) {
    for (JsonTapeValue key = value_.FirstChild(); !key.End(); key = key.Next().Next()) {
      TapeValue value(key.Next(), run_);
      if (auto status = fn(key.String(), value); !status) return status;
    }
    return core::Ok();
  }
  template <class Fn>
  core::Status for_each_field(JsonFieldKeys keys, Fn&& fn) {
    std::size_t likely = 0;
    return for_each_member([&](std::string_view key, TapeValue& value) -> core::Status {
      // Documents usually follow the declaration order: the likely key is
      // compared here, any other is searched for.
      int index = static_cast<int>(likely);
      if (likely >= keys.size() || !IsFieldKey(keys[likely], key)) {
        index = FindJsonField(keys, key, likely);
        if (index < 0) return core::Ok();
      }
      likely = static_cast<std::size_t>(index) + 1;
      return fn(index, value);
    });
  }

  // Nothing to pass over: the tape was checked whole.
  void SkipUntaken() {}

 private:
  JsonTapeValue value_;
  TapeRun& run_;
};

// A value of a text read through simdjson, which checks all it reads. A
// reader that meets a fault gives empty values and the run is discarded.
class TextValue : public KnownKind {
 public:
  // A text may hold a key twice in one object; a parsed value keeps one of them.
  static constexpr bool kMayRepeatKeys = true;

  explicit TextValue(JsonReader& reader) : KnownKind(reader.Peek()), reader_(reader) {}
  TextValue(JsonReader& reader, JsonKind kind) : KnownKind(kind), reader_(reader) {}

  // Each of these takes the value; one left untaken is skipped by its container.
  bool get_bool() {
    taken_ = true;
    return reader_.ReadBool();
  }
  void read_string(std::string& out) {
    taken_ = true;
    reader_.ReadString(out);
  }
  std::string_view get_string_view() {
    taken_ = true;
    return reader_.ReadStringView();
  }
  JsonNumber number() {
    taken_ = true;
    return reader_.ReadNumber();
  }
  // The literal of the number just read, as the document has it.
  [[nodiscard]] std::string number_literal() const { return std::string(reader_.NumberLiteral()); }
  template <class Fn>
  core::Status with_json(Fn&& fn) {
    taken_ = true;
    const std::string_view raw = reader_.ReadRaw();
    if (!reader_.ok()) return core::Ok();
    auto parsed = ParseJson(raw);
    if (!parsed) return core::Fail(parsed.error());
    return fn(*parsed);
  }
  // The whole value as the document has it, valid JSON unless the reader
  // failed. `any_integer`: integer literals beyond the range of a double are
  // valid in it.
  std::string_view text(bool any_integer = false) {
    taken_ = true;
    return reader_.ReadRaw(any_integer);
  }
  // Where the value starts, and after it was taken, its text from there
  // (JsonReader::TextSince).
  const char* start() { return reader_.ValueStart(); }
  std::string_view text_since(const char* start) { return reader_.TextSince(start); }
  template <class Fn>
  core::Status for_each_element(Fn&& fn) {
    taken_ = true;
    reader_.Enter();
    for (JsonKind kind{}; reader_.NextElement(kind);) {
      TextValue value(reader_, kind);
      if (auto status = fn(value); !status) return status;
      value.SkipUntaken();
    }
    return core::Ok();
  }
  template <class Fn>
  core::Status for_each_member(Fn&& fn) {
    taken_ = true;
    reader_.Enter();
    std::string_view key;
    for (JsonKind kind{}; reader_.NextMember(key, kind);) {
      TextValue value(reader_, kind);
      if (auto status = fn(key, value); !status) return status;
      value.SkipUntaken();
    }
    return core::Ok();
  }
  template <class Fn>
  core::Status for_each_field(JsonFieldKeys keys, Fn&& fn) {
    taken_ = true;
    reader_.Enter();
    std::size_t likely = 0;
    int index = -1;
    for (JsonKind kind{}; reader_.NextField(keys, likely, index, kind);) {
      TextValue value(reader_, kind);
      if (index >= 0) {
        likely = static_cast<std::size_t>(index) + 1;
        if (auto status = fn(index, value); !status) return status;
      }
      value.SkipUntaken();
    }
    return core::Ok();
  }

  void SkipUntaken() {
    if (!taken_) reader_.Skip();
    taken_ = true;
  }

  // How deep the reader stands, and the way back there after a read that
  // stopped inside the value (JsonReader::LeaveTo).
  [[nodiscard]] std::size_t depth() const { return reader_.Depth(); }
  void leave_to(std::size_t depth) { reader_.LeaveTo(depth); }

 private:
  JsonReader& reader_;
  bool taken_ = false;
};

}  // namespace velquarin::codec::detail
