#pragma once
// Walks a JSON text one value at a time, without building a tree. The cursor
// trusts the text's syntax, so it only takes a text CheckJsonText accepted.
// Strings read the way ParseJson reads them: invalid UTF-8 and unpaired
// surrogate escapes as U+FFFD. Answers are read by JsonReader; the cursor
// writes the normal form of a value kept as text (exact_json.cpp), which may
// be a scalar, nest 10,000 levels deep or hold broken UTF-8, none of which
// simdjson reads.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/codec/json_syntax.hpp"
#include "core/codec/plain_run.hpp"
#include "core/error.hpp"

namespace velquarin::codec {

enum class JsonKind { Null, Boolean, Number, String, Array, Object };

// A number as the generic value holds it: unsigned or signed when it is an
// integer that fits 64 bits, else a double. An integer literal without a sign
// is unsigned, so a signed zero is the literal -0.
using JsonNumber = std::variant<std::uint64_t, std::int64_t, double>;

// The value of a valid JSON number literal, as a parsed value reads it.
JsonNumber ReadJsonNumberLiteral(std::string_view literal);

// The number as a float reads it: the literal -0 is negative zero, as -0.0 is.
double JsonNumberAsDouble(const JsonNumber& number);

class JsonCursor {
 public:
  explicit JsonCursor(const CheckedJson& checked) : text_(checked.text()) {}

  // The kind of the value at the cursor.
  JsonKind Peek() {
    SkipSpace();
    switch (text_[pos_]) {
      case '"':
        return JsonKind::String;
      case '[':
        return JsonKind::Array;
      case '{':
        return JsonKind::Object;
      case 't':
      case 'f':
        return JsonKind::Boolean;
      case 'n':
        return JsonKind::Null;
      default:
        return JsonKind::Number;
    }
  }

  // Each Read or Skip takes the value at the cursor and moves past it.
  void Skip();
  bool ReadBool();
  // Appends the string's text to `out`.
  void ReadString(std::string& out) {
    SkipSpace();
    if (const std::size_t end = PlainStringEnd(); end != std::string_view::npos) {
      // Cheaper than append for the short strings most documents hold. The
      // length is returned as computed: when the string grows, g++ 12's
      // library hands the callback the new capacity instead.
      const char* from = text_.data() + pos_ + 1;
      const std::size_t n = end - pos_ - 1;
      const std::size_t size = out.size();
      out.resize_and_overwrite(size + n, [&](char* p, std::size_t /*grown*/) {
        std::memcpy(p + size, from, n);
        return size + n;
      });
      pos_ = end + 1;
      return;
    }
    ReadDecodedString(out);
  }
  // The string's text: a view of the document when it holds no escape and
  // only ASCII, else read into `scratch`.
  std::string_view ReadStringView(std::string& scratch) {
    SkipSpace();
    if (const std::size_t end = PlainStringEnd(); end != std::string_view::npos) {
      const std::string_view text(text_.data() + pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      return text;
    }
    scratch.clear();
    ReadDecodedString(scratch);
    return scratch;
  }
  // The value's text as the document has it.
  std::string_view ReadRaw();
  // Steps into an array or object, at its opening bracket.
  void Enter() {
    SkipSpace();
    ++pos_;
  }
  // Moves to the next element of the array entered; false at its end, which
  // is then passed. `first` tells whether no element has been read yet.
  bool NextElement(bool first) {
    SkipSpace();
    if (text_[pos_] == ']') {
      ++pos_;
      return false;
    }
    if (!first) ++pos_;  // the comma
    return true;
  }
  // Moves to the next member of the object entered and reads its key, which
  // refers to the text or, when it holds escapes, to `scratch`; false at the
  // object's end, which is then passed.
  bool NextMember(bool first, std::string& scratch, std::string_view& key) {
    SkipSpace();
    if (text_[pos_] == '}') {
      ++pos_;
      return false;
    }
    if (!first) ++pos_;  // the comma
    key = ReadStringView(scratch);
    SkipSpace();
    ++pos_;  // the colon
    return true;
  }

 private:
  // Outside strings, checked text holds no byte up to ' ' but white space.
  void SkipSpace() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
  }
  void SkipString();
  void SkipNumber();
  // The end of the string at pos_ when its text needs no decoding, else npos.
  std::size_t PlainStringEnd() const {
    const std::size_t end = pos_ + 1 + PlainRun(text_, pos_ + 1, true);
    return text_[end] == '"' ? end : std::string_view::npos;
  }
  // Appends the text of the string at pos_, decoding escapes and replacing
  // invalid UTF-8.
  void ReadDecodedString(std::string& out);

  std::string_view text_;
  std::size_t pos_ = 0;
};

// A member of an object being copied: its key as read (escapes decoded) and
// its value as copied.
struct JsonMember {
  std::string key;
  std::string value;
};

// Copies the value at the cursor into `out`, arrays compact as they come.
// `scalar(into)` appends the scalar at the cursor to `into`; `close(members,
// into)` writes an object once all its members are read, so that it may
// sort them or join repeated keys. Either returning an error ends the copy
// with it. Iterative, so that the deepest nesting a check lets through needs
// no deep stack.
template <class Scalar, class CloseObject>
core::Status CopyJsonValue(JsonCursor& cursor, std::string& out, Scalar&& scalar, CloseObject&& close) {
  struct Open {
    bool object = false;
    bool first = true;
    std::string* target = nullptr;  // stays valid: a member's string moves with its vector's buffer
    std::vector<JsonMember> members;
  };
  std::vector<Open> open;
  const auto value = [&](std::string& into) -> core::Status {
    const JsonKind kind = cursor.Peek();
    if (kind != JsonKind::Array && kind != JsonKind::Object) return scalar(into);
    cursor.Enter();
    if (kind == JsonKind::Array) into += '[';
    open.push_back(Open{.object = kind == JsonKind::Object, .first = true, .target = &into, .members = {}});
    return core::Ok();
  };
  if (auto status = value(out); !status) return status;
  std::string scratch;
  while (!open.empty()) {
    Open& level = open.back();
    const bool first = level.first;
    level.first = false;
    core::Status status = core::Ok();
    if (!level.object) {
      if (!cursor.NextElement(first)) {
        *level.target += ']';
        open.pop_back();
        continue;
      }
      if (!first) *level.target += ',';
      status = value(*level.target);
    } else {
      std::string_view key;
      if (!cursor.NextMember(first, scratch, key)) {
        status = close(level.members, *level.target);
        open.pop_back();
        if (!status) return status;
        continue;
      }
      level.members.push_back(JsonMember{.key = std::string(key), .value = {}});
      status = value(level.members.back().value);
    }
    if (!status) return status;
  }
  return core::Ok();
}

// The generic value's name of a kind, as decode errors give it: "string",
// "number", "bool", "array", "object" or "null".
std::string_view KindName(JsonKind kind);

}  // namespace velquarin::codec
