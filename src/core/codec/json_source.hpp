#pragma once
// What the JSON decoder reads from: a parsed generic value (NodeValue) or the
// text itself through simdjson (TextValue). Both offer the same operations,
// so that one decoder serves both; reading the text skips building a tree.

#include <string>
#include <string_view>
#include <utility>

#include "core/codec/json_cursor.hpp"
#include "core/codec/json_reader.hpp"
#include "core/codec/json_text.hpp"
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
  // A string value's text; `scratch` may hold it.
  std::string_view get_string_view(std::string& /*scratch*/) { return node_.get_ref<const std::string&>(); }
  JsonNumber number() {
    if (node_.is_number_unsigned()) return node_.get<std::uint64_t>();
    if (node_.is_number_integer()) return node_.get<std::int64_t>();
    return node_.get<double>();
  }
  // Calls fn with the whole value as a generic value.
  template <class Fn>
  core::Status with_json(Fn&& fn) {
    return fn(node_);
  }
  // Calls fn with the whole value as JSON text (a JsonText).
  template <class Fn>
  core::Status with_text(Fn&& fn) {
    const std::string text = node_.dump(-1, ' ', false, Json::error_handler_t::replace);
    auto checked = CheckJsonText(text);
    if (!checked) return core::Fail(checked.error());
    return fn(JsonText(*checked));
  }
  // The same: a parsed value holds no number that a double cannot.
  template <class Fn>
  core::Status with_exact_text(Fn&& fn) {
    return with_text(std::forward<Fn>(fn));
  }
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

 private:
  const Json& node_;
};

// A value of a text, read through a JsonReader (TextValue: simdjson, which
// checks all it reads) or a JsonCursor (CheckedValue: a text already checked,
// such as the one a type's own decoder is handed, read without checks). A
// reader that meets a fault gives empty values and the run is discarded.
template <class Reader>
class TextSource {
 public:
  // A text may hold a key twice in one object; a parsed value keeps one of them.
  static constexpr bool kMayRepeatKeys = true;

  explicit TextSource(Reader& reader) : reader_(reader), kind_(reader.Peek()) {}

  [[nodiscard]] bool is_null() const { return kind_ == JsonKind::Null; }
  [[nodiscard]] bool is_boolean() const { return kind_ == JsonKind::Boolean; }
  [[nodiscard]] bool is_number() const { return kind_ == JsonKind::Number; }
  [[nodiscard]] bool is_string() const { return kind_ == JsonKind::String; }
  [[nodiscard]] bool is_array() const { return kind_ == JsonKind::Array; }
  [[nodiscard]] bool is_object() const { return kind_ == JsonKind::Object; }
  [[nodiscard]] std::string_view describe() const { return KindName(kind_); }

  // Each of these takes the value; one left untaken is skipped by its container.
  bool get_bool() {
    taken_ = true;
    return reader_.ReadBool();
  }
  void read_string(std::string& out) {
    taken_ = true;
    out.clear();
    reader_.ReadString(out);
  }
  std::string_view get_string_view(std::string& scratch) {
    taken_ = true;
    return reader_.ReadStringView(scratch);
  }
  JsonNumber number() {
    taken_ = true;
    return reader_.ReadNumber();
  }
  template <class Fn>
  core::Status with_json(Fn&& fn) {
    taken_ = true;
    const std::string_view raw = reader_.ReadRaw();
    if (!reader_.ok()) return core::Ok();
    auto parsed = ParseJson(raw);
    if (!parsed) return core::Fail(parsed.error());
    return fn(*parsed);
  }
  // The text handed on has been checked, so it is valid JSON.
  template <class Fn>
  core::Status with_text(Fn&& fn) {
    return with_checked_text(std::forward<Fn>(fn), false);
  }
  // The same for a value kept as text: integers beyond the range of a
  // double, which it keeps as they are, are valid in it.
  template <class Fn>
  core::Status with_exact_text(Fn&& fn) {
    return with_checked_text(std::forward<Fn>(fn), true);
  }
  template <class Fn>
  core::Status for_each_element(Fn&& fn) {
    taken_ = true;
    reader_.Enter();
    for (bool first = true; reader_.NextElement(first); first = false) {
      TextSource value(reader_);
      if (auto status = fn(value); !status) return status;
      value.SkipUntaken();
    }
    return core::Ok();
  }
  template <class Fn>
  core::Status for_each_member(Fn&& fn) {
    taken_ = true;
    reader_.Enter();
    std::string scratch;
    std::string_view key;
    for (bool first = true; reader_.NextMember(first, scratch, key); first = false) {
      TextSource value(reader_);
      if (auto status = fn(key, value); !status) return status;
      value.SkipUntaken();
    }
    return core::Ok();
  }

  void SkipUntaken() {
    if (!taken_) reader_.Skip();
    taken_ = true;
  }

 private:
  template <class Fn>
  core::Status with_checked_text(Fn&& fn, bool any_integer) {
    taken_ = true;
    const auto checked = reader_.ReadChecked(any_integer);
    if (!checked) return core::Ok();
    return fn(JsonText(*checked));
  }

  Reader& reader_;
  JsonKind kind_;
  bool taken_ = false;
};

using TextValue = TextSource<JsonReader>;
using CheckedValue = TextSource<JsonCursor>;

}  // namespace velquarin::codec::detail
