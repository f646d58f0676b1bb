/*
 * A state machine checks JSON one byte at a time: Step hands each byte to Dispatch, which acts on
 * state_, while stack_ holds one entry per open array or object and tracks whether an object
 * expects a key or a value. Number states record where each number starts and how many integer
 * digits it has, so EndNumber can log the span of any literal that might not fit a double. Only
 * the first error is kept, and later bytes leave it unchanged. Callers feed every byte through
 * Step, use SkipStringBytes only while InString holds, and end with Finish.
 */
#pragma once
// The byte-at-a-time JSON syntax checker that both the syntax check (to name
// an error) and the compacting writer (to validate as it copies) step through.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/codec/messages.hpp"

namespace velquarin::codec::detail {

// Push refuses to open a container once this many are open, so the 10001st unclosed '[' or '{'
// sets the depth error.
inline constexpr std::size_t kMaxJsonDepth = 10000;

inline bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A byte-at-a-time JSON syntax checker whose states and error texts follow the
// platform's decoder, so that a broken body reads the same as it would there.
class Scanner {
 public:
  // False once an error is found; error() then holds its text.
  bool Step(unsigned char c) {
    // Dispatch runs before pos_ advances, so pos_ is the current byte's index while it runs;
    // StartNumber and EndNumber rely on this.
    Dispatch(c);
    ++pos_;
    return !error_;
  }

  // Inside a string, where every byte but '"', '\\' and control characters
  // leaves the state as it is.
  [[nodiscard]] bool InString() const { return state_ == State::InString; }
  // Takes n such bytes at once.
  void SkipStringBytes(std::size_t n) { pos_ += n; }

  // Where the numbers that may be beyond the range of a double are: those
  // with an exponent or with more integer digits than a double's range has.
  [[nodiscard]] const std::vector<std::pair<std::size_t, std::size_t>>& wide_numbers() const { return wide_numbers_; }

  // Called after the last byte.
  bool Finish() {
    // A top-level number has no byte after it to end it, so Finish feeds one space. For "12" the
    // space ends the number in state One, and EndValue with an empty stack reaches EndTop. For
    // "[1" the space leaves the array open, so the text fails as an unexpected end. For "1." the
    // space itself fails inside Dispatch, and that error is kept instead.
    if (error_) return false;
    if (end_top_) return true;
    Dispatch(' ');
    if (end_top_) return true;
    if (!error_) error_ = std::string(messages::kUnexpectedEnd);
    return false;
  }

  [[nodiscard]] const std::optional<std::string>& error() const { return error_; }

 private:
  enum class State {
    BeginValue,
    BeginValueOrEmpty,
    BeginStringOrEmpty,
    BeginString,
    EndValue,
    EndTop,
    InString,
    InStringEsc,
    InStringEscU,
    Neg,
    One,
    Zero,
    Dot,
    Dot0,
    E,
    ESign,
    E0,
    Literal,
  };
  enum class Container { ObjectKey, ObjectValue, Array };

  // Only the first error is recorded, so an error found by a later byte cannot replace it.
  void Fail(unsigned char c, std::string_view context) {
    if (!error_) error_ = messages::InvalidCharacter(c, context);
  }

  void Push(Container c) {
    // On overflow the container is not pushed, but state_ has already changed; the set error makes
    // Step return false.
    if (stack_.size() >= kMaxJsonDepth) {
      error_ = std::string(messages::kMaxDepth);
      return;
    }
    stack_.push_back(c);
  }

  void Pop() {
    stack_.pop_back();
    // Closing the outermost container ends the document; any later byte may only be blank
    // (EndTop).
    if (stack_.empty()) {
      state_ = State::EndTop;
      end_top_ = true;
    } else {
      state_ = State::EndValue;
    }
  }

  // `rest` holds the letters still expected after the first one, and `name` is used only in error
  // texts.
  void StartLiteral(std::string_view rest, std::string_view name) {
    literal_rest_ = rest;
    literal_name_ = name;
    state_ = State::Literal;
  }

  void BeginValue(unsigned char c) {
    if (IsSpace(c)) return;
    switch (c) {
      case '{':
        state_ = State::BeginStringOrEmpty;
        Push(Container::ObjectKey);
        return;
      case '[':
        state_ = State::BeginValueOrEmpty;
        Push(Container::Array);
        return;
      case '"':
        state_ = State::InString;
        return;
      case '-':
        StartNumber();
        state_ = State::Neg;
        return;
      case '0':
        StartNumber();
        state_ = State::Zero;
        return;
      case 't':
        StartLiteral("rue", "true");
        return;
      case 'f':
        StartLiteral("alse", "false");
        return;
      case 'n':
        StartLiteral("ull", "null");
        return;
      default:
        if (c >= '1' && c <= '9') {
          StartNumber();
          state_ = State::One;
          return;
        }
        Fail(c, "looking for beginning of value");
    }
  }

  // Number states also call this directly with the byte that ended the number, so that byte is
  // then handled as the delimiter. With an empty stack, the top-level value is complete and the
  // byte is checked as trailing text.
  void EndValue(unsigned char c) {
    if (stack_.empty()) {
      state_ = State::EndTop;
      end_top_ = true;
      EndTop(c);
      return;
    }
    if (IsSpace(c)) {
      state_ = State::EndValue;
      return;
    }
    switch (stack_.back()) {
      case Container::ObjectKey:
        if (c == ':') {
          stack_.back() = Container::ObjectValue;
          state_ = State::BeginValue;
          return;
        }
        return Fail(c, "after object key");
      case Container::ObjectValue:
        if (c == ',') {
          // After a comma a key string must follow (BeginString, not BeginStringOrEmpty), so
          // "{\"a\":1,}" fails here.
          stack_.back() = Container::ObjectKey;
          state_ = State::BeginString;
          return;
        }
        if (c == '}') return Pop();
        return Fail(c, "after object key:value pair");
      case Container::Array:
        if (c == ',') {
          state_ = State::BeginValue;
          return;
        }
        if (c == ']') return Pop();
        return Fail(c, "after array element");
    }
  }

  void EndTop(unsigned char c) {
    if (!IsSpace(c)) Fail(c, "after top-level value");
  }

  void Dispatch(unsigned char c) {
    switch (state_) {
      case State::BeginValue:
        return BeginValue(c);
      case State::BeginValueOrEmpty:
        if (IsSpace(c)) return;
        // "[]": EndValue finds Array on the stack and pops it.
        if (c == ']') return EndValue(c);
        return BeginValue(c);
      case State::BeginStringOrEmpty:
        if (IsSpace(c)) return;
        if (c == '}') {
          // For "{}" the entry is switched to ObjectValue so that EndValue's ObjectValue case
          // accepts the '}' and pops.
          stack_.back() = Container::ObjectValue;
          return EndValue(c);
        }
        // Any other byte must open a key, as after a comma.
        [[fallthrough]];
      case State::BeginString:
        if (IsSpace(c)) return;
        if (c == '"') {
          state_ = State::InString;
          return;
        }
        return Fail(c, "looking for beginning of object key string");
      case State::EndValue:
        return EndValue(c);
      case State::EndTop:
        return EndTop(c);
      case State::InString:
        // Bytes of 0x20 and above are accepted without any UTF-8 check.
        if (c == '"') {
          state_ = State::EndValue;
        } else if (c == '\\') {
          state_ = State::InStringEsc;
        } else if (c < 0x20) {
          Fail(c, "in string literal");
        }
        return;
      case State::InStringEsc:
        if (std::string_view("bfnrt\\/\"").find(static_cast<char>(c)) != std::string_view::npos) {
          state_ = State::InString;
        } else if (c == 'u') {
          hex_left_ = 4;
          state_ = State::InStringEscU;
        } else {
          Fail(c, "in string escape code");
        }
        return;
      case State::InStringEscU:
        if (!IsHex(c)) return Fail(c, "in \\u hexadecimal character escape");
        if (--hex_left_ == 0) state_ = State::InString;
        return;
      case State::Neg:
        if (c == '0') {
          state_ = State::Zero;
        } else if (c >= '1' && c <= '9') {
          state_ = State::One;
        } else {
          Fail(c, "in numeric literal");
        }
        return;
      case State::One:
        // Integer digits after the first are counted; Zero accepts no digits, so in "01" the '1'
        // fails as text after the top-level value.
        if (IsDigit(c)) {
          ++number_digits_;
          return;
        }
        // A byte that is not a digit after integer digits is handled just as one after a lone
        // zero.
        [[fallthrough]];
      case State::Zero:
        if (c == '.') {
          state_ = State::Dot;
        } else if (c == 'e' || c == 'E') {
          number_exponent_ = true;
          state_ = State::E;
        } else {
          EndNumber();
          EndValue(c);
        }
        return;
      case State::Dot:
        if (IsDigit(c)) {
          state_ = State::Dot0;
          return;
        }
        return Fail(c, "after decimal point in numeric literal");
      case State::Dot0:
        if (IsDigit(c)) return;
        if (c == 'e' || c == 'E') {
          number_exponent_ = true;
          state_ = State::E;
          return;
        }
        EndNumber();
        return EndValue(c);
      case State::E:
        if (c == '+' || c == '-') {
          state_ = State::ESign;
          return;
        }
        [[fallthrough]];
      case State::ESign:
        if (IsDigit(c)) {
          state_ = State::E0;
          return;
        }
        return Fail(c, "in exponent of numeric literal");
      case State::E0:
        if (IsDigit(c)) return;
        EndNumber();
        return EndValue(c);
      case State::Literal:
        // Each byte must equal the next expected letter: for "nul!" the '!' fails while 'l' is
        // expected.
        if (c != static_cast<unsigned char>(literal_rest_.front())) {
          return Fail(c, "in literal " + std::string(literal_name_) + " (expecting " +
                             messages::QuoteChar(static_cast<unsigned char>(literal_rest_.front())) + ")");
        }
        literal_rest_.remove_prefix(1);
        if (literal_rest_.empty()) state_ = State::EndValue;
        return;
    }
  }

  void StartNumber() {
    number_start_ = pos_;
    number_digits_ = 1;
    number_exponent_ = false;
  }

  void EndNumber() {
    // A double reaches up to 1.8e308: fewer integer digits and no exponent is always in range.
    if (number_exponent_ || number_digits_ > 308) wide_numbers_.emplace_back(number_start_, pos_);
  }

  State state_ = State::BeginValue;
  std::vector<Container> stack_;
  std::size_t pos_ = 0;  // of the byte being read
  // number_digits_ counts only integer digits: StartNumber sets it to 1 before the first digit is
  // seen, so "-12" ends with 2 because Neg does not count its digit.
  std::size_t number_start_ = 0, number_digits_ = 0;
  bool number_exponent_ = false;
  std::vector<std::pair<std::size_t, std::size_t>> wide_numbers_;
  // Set once the outermost value is complete, so Finish can succeed without feeding another byte.
  bool end_top_ = false;
  int hex_left_ = 0;
  std::string_view literal_rest_, literal_name_;
  std::optional<std::string> error_;
};

}  // namespace velquarin::codec::detail
