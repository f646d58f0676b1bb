#pragma once
// Reads one JSON document a value at a time through simdjson's On-Demand
// parser, so that a large answer decodes straight into records without a
// tree. It trusts nothing: every value it passes, read or skipped, is checked
// in full, and the first fault turns it into a failed reader whose reads give
// empty values. A reader that reaches Finish() has seen a valid document.
//
// simdjson is stricter than the platform's decoder: invalid UTF-8, unpaired
// surrogate escapes, nesting beyond 1024 levels and documents that are a
// single scalar fail here, and are left to the parsed value (ParseJson).

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/codec/json_cursor.hpp"
#include "core/codec/plain_run.hpp"

namespace velquarin::codec {

// The deepest nesting read: the reader leaves a deeper text to the parsed
// value, and ParseJson refuses it.
inline constexpr std::size_t kMaxJsonReadDepth = 1000;

// The bytes simdjson may read past the end of a text. A text whose buffer has
// this much room behind it is read in place, any other from a copy.
inline constexpr std::size_t kJsonPadding = 64;

// Whether the text's first non-blank byte opens an object or an array: the
// readers here leave scalar documents to the parsed value.
bool IsContainerDocument(std::string_view text);

// Hands simdjson a text with kJsonPadding readable bytes behind it: the text
// where it stands when its buffer has them, else a copy, whose buffer is kept
// for the next text.
class PaddedText {
 public:
  // The text's first byte, padded; `capacity` (the readable bytes from
  // text.data() on) becomes that of what is returned.
  const char* Of(std::string_view text, std::size_t& capacity);

 private:
  std::unique_ptr<char[]> copy_;
  std::size_t size_ = 0;
};

// Whether simdjson reads the whole text as one valid document (numbers all
// within the range of a double): a check alone, faster than reading it
// value by value. False also for what simdjson does not read (see above).
bool JsonIsValidForSimdjson(std::string_view text);

// A key a record's field reads, by field position; `read` is false for a
// field that no key names (a constant). Keys hold neither '"' nor '\\'.
struct JsonFieldKey {
  std::string_view key;
  bool read = false;
};
using JsonFieldKeys = std::span<const JsonFieldKey>;

// Whether `key` is, byte for byte, the key the field reads.
[[gnu::always_inline]] inline bool IsFieldKey(const JsonFieldKey& field, std::string_view key) {
  return field.read && field.key.size() == key.size() && SameBytes(field.key.data(), key.data(), key.size());
}

// The position of the field that `key` names: the exact key, else one equal
// ignoring ASCII case; -1 for none. Documents usually follow the declaration
// order, so the search starts at `likely`.
int FindJsonField(JsonFieldKeys keys, std::string_view key, std::size_t likely);

class JsonReader {
 public:
  // `capacity`: the bytes of the buffer from text.data() on that may be read.
  JsonReader(std::string_view text, std::size_t capacity);
  ~JsonReader();
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  // False once anything read was not valid (or not readable here).
  [[nodiscard]] bool ok() const;

  // The kind of the value at the reader.
  JsonKind Peek();

  // Each Read or Skip takes the value at the reader and moves past it.
  // Skip takes numbers of any size: nothing reads them.
  void Skip();
  bool ReadBool();
  // A literal beyond the range of a double reads as an infinity.
  JsonNumber ReadNumber();
  // The literal of the number read last, as the document has it (for error
  // texts); valid while the reader lives.
  [[nodiscard]] std::string_view NumberLiteral() const;
  // Replaces `out` with the string's text.
  void ReadString(std::string& out);
  // The string's text, valid while the reader lives.
  std::string_view ReadStringView();
  // The value's text as the document has it (read in full, so valid when
  // the reader is still ok). `any_integer`: integer literals beyond the range
  // of a double are valid in it (for a value kept as text, which keeps them
  // as they are).
  std::string_view ReadRaw(bool any_integer = false);
  // Where the value at the reader starts, for TextSince.
  const char* ValueStart();
  // The text from `start` (a ValueStart) to where the reader stands, blanks
  // after it left out: the text of the values read since.
  std::string_view TextSince(const char* start);

  // Steps into the array or object at the reader.
  void Enter();
  // Moves to the next element of the array entered last, of kind `kind`;
  // false at its end, which is then passed.
  bool NextElement(JsonKind& kind);
  // Moves to the next member of the object entered last, whose value is of
  // kind `kind`, and reads its key, valid while the reader lives; false at
  // the object's end.
  bool NextMember(std::string_view& key, JsonKind& kind);
  // The same for the members of a record: `index` is the position of the
  // field the key names in `keys` (FindJsonField), -1 for none.
  bool NextField(JsonFieldKeys keys, std::size_t likely, int& index, JsonKind& kind);

  // How many arrays and objects the reader is inside.
  [[nodiscard]] std::size_t Depth() const;
  // Passes the rest of each array and object entered below `depth` (a
  // Depth), unread and unchecked: after a read that stopped inside a value
  // of a text already checked, so that the value's text is whole.
  void LeaveTo(std::size_t depth);

  // True when the whole document was read, up to its end, and was valid
  // (nothing of it passed by LeaveTo).
  bool Finish();
  // True when the whole document was read, up to its end, checked or not.
  bool AtEnd();

  // The parser and buffers a reader uses, kept per thread from run to run.
  struct Slot;

 private:
  Slot* slot_;
};

}  // namespace velquarin::codec
