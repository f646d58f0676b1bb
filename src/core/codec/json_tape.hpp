#pragma once
// A JSON document parsed whole by simdjson into its tape: one 64-bit word per
// value (two for a number), containers pointing past their end, strings
// unescaped into a buffer beside it. Parsing checks the whole document at
// once, so that each read afterwards is a step along the tape instead of a
// check of the text, and each list's length is known before its items are
// read (a page of records is placed at once instead of moved as it grows).
//
// The tape cannot give a value's text as the document has it; documents it
// does not take (see JsonTape::Parse) are read through JsonReader instead.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/codec/json_reader.hpp"

namespace velquarin::codec {

// A value on a parsed tape: which word, on which tape. Valid while the
// JsonTape that made it lives.
class JsonTapeValue {
 public:
  JsonTapeValue(const std::uint64_t* tape, const std::uint8_t* strings, std::size_t index)
      : tape_(tape), strings_(strings), index_(index) {}

  [[nodiscard, gnu::always_inline]] JsonKind Kind() const {
    switch (Tag()) {
      case '[':
        return JsonKind::Array;
      case '{':
        return JsonKind::Object;
      case '"':
        return JsonKind::String;
      case 'l':
      case 'u':
      case 'd':
        return JsonKind::Number;
      case 't':
      case 'f':
        return JsonKind::Boolean;
      default:
        return JsonKind::Null;
    }
  }
  [[nodiscard, gnu::always_inline]] bool Bool() const { return Tag() == 't'; }
  // The unescaped text of a string value.
  [[nodiscard, gnu::always_inline]] std::string_view String() const {
    const std::uint8_t* at = strings_ + Payload();
    std::uint32_t size = 0;
    std::memcpy(&size, at, sizeof size);
    return {reinterpret_cast<const char*>(at + sizeof size), size};
  }
  // A number as a parsed value holds it: an integer literal exactly (64 bits
  // unsigned unless it is negative), any other as a double.
  [[nodiscard]] JsonNumber Number() const {
    const std::uint64_t word = tape_[index_ + 1];
    switch (Tag()) {
      case 'u':
        return word;
      case 'd': {
        double d = 0;
        std::memcpy(&d, &word, sizeof d);
        return d;
      }
      default: {
        // The tape keeps every integer that fits as signed; one the text
        // wrote without a sign is unsigned, as the text reader gives it.
        // ("-0" is the one literal with a sign read back as 0: an integer
        // takes it as the same 0, a float leaves it to the text, see
        // MayHoldNegativeZero.)
        const auto v = static_cast<std::int64_t>(word);
        if (v >= 0) return static_cast<std::uint64_t>(v);
        return v;
      }
    }
  }

  // The number of elements of an array (or members of an object); the tape
  // counts up to 16,777,215 and stops there.
  [[nodiscard, gnu::always_inline]] std::size_t Count() const { return (tape_[index_] >> 32) & 0xFFFFFF; }
  // The first element of an array or the first key of an object; End() when
  // there is none.
  [[nodiscard, gnu::always_inline]] JsonTapeValue FirstChild() const { return At(index_ + 1); }
  // Whether this stands on the close of the container it was in.
  [[nodiscard, gnu::always_inline]] bool End() const { return Tag() == ']' || Tag() == '}'; }
  // The value after this one in its container (after a key: the key's value).
  [[nodiscard, gnu::always_inline]] JsonTapeValue Next() const {
    switch (Tag()) {
      case '[':
      case '{':
        return At(static_cast<std::uint32_t>(tape_[index_]));
      case 'l':
      case 'u':
      case 'd':
        return At(index_ + 2);
      default:
        return At(index_ + 1);
    }
  }

 private:
  [[nodiscard, gnu::always_inline]] char Tag() const { return static_cast<char>(tape_[index_] >> 56); }
  [[nodiscard, gnu::always_inline]] std::uint64_t Payload() const { return tape_[index_] & 0x00FFFFFFFFFFFFFFULL; }
  [[nodiscard, gnu::always_inline]] JsonTapeValue At(std::size_t index) const { return {tape_, strings_, index}; }

  const std::uint64_t* tape_;
  const std::uint8_t* strings_;
  std::size_t index_;
};

// The deepest nesting the tape takes; records are far shallower, and deeper
// documents keep the text reader's limits and errors.
inline constexpr std::size_t kMaxJsonTapeDepth = 256;

// The longest text the tape takes. A tape and its strings take about ten
// bytes for every byte of text; a listing's page is far shorter, and a
// longer answer is read from its text, which needs no such room.
inline constexpr std::size_t kMaxJsonTapeText = std::size_t{1} << 20;

// Whether the text may hold the integer literal -0, which the tape keeps as
// 0: a "-0" where a value starts, not followed by more digits, a fraction or
// an exponent. (One so placed inside a string only sends the text to the
// reader that can tell.)
bool MayHoldNegativeZero(std::string_view text);

class JsonTape {
 public:
  JsonTape();
  ~JsonTape();
  JsonTape(const JsonTape&) = delete;
  JsonTape& operator=(const JsonTape&) = delete;

  // Parses `text` (`capacity`: the readable bytes from text.data() on).
  // False, leaving the document to JsonReader, for what the tape does not
  // take: an object or array is the only root taken, texts longer than
  // kMaxJsonTapeText, nesting deeper than kMaxJsonTapeDepth, integers beyond
  // 64 bits, and what simdjson refuses.
  bool Parse(std::string_view text, std::size_t capacity);
  // The document's value, after a Parse that succeeded.
  [[nodiscard]] JsonTapeValue Root() const;

  // A parser with its buffers, kept per thread from run to run.
  struct Slot;

 private:
  Slot* slot_;
};

}  // namespace velquarin::codec
