/*
 * Checks, repairs, parses and writes JSON text so that results and error texts match the
 * platform's decoder. Check runs QuickCheck, a loop that only says valid or not and collects the
 * wide numbers; when it says no, the byte-by-byte Scanner runs to name the error. CheckJson then
 * tests each wide number with strtod. ParseJson runs that check, replaces invalid UTF-8 and
 * unpaired surrogate escapes through RepairStrings, and hands the result to Json::parse. On the
 * writing side, AppendJsonString escapes one string, AppendCompactJson copies a document while a
 * Scanner checks it, dropping whitespace outside strings, and AppendIndentedJson lays compact text
 * out over indented lines.
 */
#include "core/codec/json_text.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <variant>
#include <vector>

#include "core/codec/messages.hpp"
#include "core/codec/plain_run.hpp"
#include "core/utf8.hpp"

namespace velquarin::codec {
namespace {

// The nesting limit shared by Scanner::Push and QuickCheck, so both refuse the same documents;
// only the scanner names the error.
constexpr std::size_t kMaxDepth = 10000;
constexpr char kHexDigits[] = "0123456789abcdef";

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A byte-at-a-time JSON syntax checker whose states and error texts follow the
// platform's decoder, so that a broken body reads the same as it would there.
class Scanner {
 public:
  // False once an error is found; error() then holds its text.
  bool Step(unsigned char c) {
    // Dispatch runs before the increment, so pos_ is the current byte's offset. StartNumber
    // records the first byte and EndNumber the byte that ended the number, which gives a half-open
    // span: in "[12]", '1' at 1 and ']' at 3 give (1, 3).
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
    // A number that ends the text has no byte to end it, so a space is fed. For "5", that space
    // ends the number and sets end_top_. For "[", the space changes nothing, so the error is
    // kUnexpectedEnd. For "tr", the space fails as an invalid character in the literal true.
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
  // ObjectKey: a key is read or due, and ':' must follow it. ObjectValue: a value is read or due
  // after the colon. EndValue switches between the two on ':' and ','.
  enum class Container { ObjectKey, ObjectValue, Array };

  // Only the first error is kept; later faults leave its text as it is.
  void Fail(unsigned char c, std::string_view context) {
    if (!error_) error_ = messages::InvalidCharacter(c, context);
  }

  // At the limit nothing is pushed; the error makes Step return false, so the scan stops there.
  void Push(Container c) {
    if (stack_.size() >= kMaxDepth) {
      error_ = std::string(messages::kMaxDepth);
      return;
    }
    stack_.push_back(c);
  }

  // Closing the outermost container ends the document; from then on, EndTop accepts only
  // whitespace.
  void Pop() {
    stack_.pop_back();
    if (stack_.empty()) {
      state_ = State::EndTop;
      end_top_ = true;
    } else {
      state_ = State::EndValue;
    }
  }

  // literal_rest_ holds the bytes still due: 't' leaves "rue", each match drops one, and after the
  // last the state is EndValue. literal_name_ serves only the error text.
  void StartLiteral(std::string_view rest, std::string_view name) {
    literal_rest_ = rest;
    literal_name_ = name;
    state_ = State::Literal;
  }

  // Whitespace keeps the state. '{' and '[' enter the "OrEmpty" states so that {} and [] pass. A
  // '-' or a digit starts a number's bookkeeping.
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

  // With no open container, a top-level scalar has just ended, and the byte that ended it (the ' '
  // after "5") is judged as trailing content.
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
        // ObjectKey on top here means a key string has just closed.
        return Fail(c, "after object key");
      case Container::ObjectValue:
        if (c == ',') {
          // After ',' the state is BeginString, which unlike BeginStringOrEmpty refuses '}', so a
          // trailing comma in an object fails.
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
        // ']' right after '[' goes to EndValue, which pops the empty array.
        if (c == ']') return EndValue(c);
        return BeginValue(c);
      case State::BeginStringOrEmpty:
        if (IsSpace(c)) return;
        // Marking the top as ObjectValue lets EndValue take this '}' as a close and pop the empty
        // object.
        if (c == '}') {
          stack_.back() = Container::ObjectValue;
          return EndValue(c);
        }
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
      // Any byte from 0x20 up keeps the state, invalid UTF-8 included; strings are checked for
      // syntax only.
      case State::InString:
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
          // Counts the four hex digits; the fourth one returns to InString.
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
      // '-' must be followed by a digit. "-0" goes to Zero, which has no digit case: in "01" the
      // '1' ends the number and then fails as trailing content.
      case State::Neg:
        if (c == '0') {
          state_ = State::Zero;
        } else if (c >= '1' && c <= '9') {
          state_ = State::One;
        } else {
          Fail(c, "in numeric literal");
        }
        return;
      // number_digits_ starts at 1 for the first digit. After '-', the move to One adds nothing,
      // so "-5" counts 1. A non-digit falls through and is handled as after Zero.
      case State::One:
        if (IsDigit(c)) {
          ++number_digits_;
          return;
        }
        [[fallthrough]];
      case State::Zero:
        if (c == '.') {
          state_ = State::Dot;
        } else if (c == 'e' || c == 'E') {
          number_exponent_ = true;
          state_ = State::E;
        } else {
          // The byte that ended the number is then handled as whatever follows a value.
          EndNumber();
          EndValue(c);
        }
        return;
      // A fraction needs at least one digit, so "1." and "1.e5" fail.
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
      // An optional sign, then at least one digit: "1e" and "1e+" fail.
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
      // A mismatched byte names the literal and the byte it expected, e.g. 'x' in "trx" expects
      // 'u'.
      case State::Literal:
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

  // number_digits_ counts integer digits only. A 309-digit integer is recorded, and so is "1e5",
  // which fits; CheckJson's strtod settles each one.
  void EndNumber() {
    // A double reaches up to 1.8e308: fewer integer digits and no exponent is always in range.
    if (number_exponent_ || number_digits_ > 308) wide_numbers_.emplace_back(number_start_, pos_);
  }

  State state_ = State::BeginValue;
  std::vector<Container> stack_;
  std::size_t pos_ = 0;  // of the byte being read
  // The start and integer-digit count of the number being read.
  std::size_t number_start_ = 0, number_digits_ = 0;
  bool number_exponent_ = false;
  std::vector<std::pair<std::size_t, std::size_t>> wide_numbers_;
  // Set once the top-level value has ended; Finish reads it.
  bool end_top_ = false;
  int hex_left_ = 0;
  std::string_view literal_rest_, literal_name_;
  std::optional<std::string> error_;
};

// Meant for hex digits only; EscapeUnit checks IsHex before calling it.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The code unit of the \uXXXX escape at s[i] ('\\'), or -1 when there is none.
int EscapeUnit(std::string_view s, std::size_t i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  int v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    if (!IsHex(static_cast<unsigned char>(s[k]))) return -1;
    v = v * 16 + HexValue(s[k]);
  }
  return v;
}

// A syntactically valid document with every invalid UTF-8 byte and every
// unpaired surrogate escape inside its strings replaced by U+FFFD, so that the
// parser reads what the platform's decoder reads.
std::string RepairStrings(std::string_view s) {
  // Expects a text that has already passed the syntax check: escapes are taken without further
  // checks.
  std::string out;
  out.reserve(s.size());
  bool in_string = false;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (!in_string) {
      in_string = c == '"';
      out += c;
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = false;
      out += c;
      ++i;
    } else if (c == '\\') {
      const int unit = EscapeUnit(s, i);
      if (unit >= 0xD800 && unit <= 0xDFFF) {
        const int next = EscapeUnit(s, i + 6);
        if (unit < 0xDC00 && next >= 0xDC00 && next <= 0xDFFF) {
          out.append(s.substr(i, 12));
          i += 12;
        } else {
          out += "\\ufffd";
          i += 6;
        }
      } else {
        out.append(s.substr(i, 2));
        i += 2;
      }
    } else {
      const core::Rune r = core::DecodeRune(s, i);
      if (r.invalid()) {
        core::AppendRune(out, core::kReplacementRune);
      } else {
        out.append(s.substr(i, r.size));
      }
      i += r.size;
    }
  }
  return out;
}

void AppendUnicodeEscape(std::string& out, unsigned v) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(v >> shift) & 0xF];
}

constexpr bool IsHtmlSpecial(char c) { return c == '<' || c == '>' || c == '&'; }

// The bytes that a JSON string escaping '<', '>' and '&' takes as they are.
constexpr auto kHtmlSafe = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\' && !IsHtmlSpecial(static_cast<char>(c));
  return table;
}();
// E2 80 A8 / E2 80 A9 at s[i].
bool IsLineOrParagraphSeparator(std::string_view s, std::size_t i) {
  // Masking the low bit of the third byte matches both A8 (U+2028) and A9 (U+2029).
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
         (static_cast<unsigned char>(s[i + 2]) & ~1u) == 0xA8;
}

// Scans the whole text; the scanner then holds the first syntax error, if any.
Scanner Scan(std::string_view text) {
  Scanner scanner;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Ordinary string bytes go to the scanner as one run. A text that ends inside a string breaks
    // out of the loop, and Finish reports the unexpected end.
    if (scanner.InString()) {
      const std::size_t plain = PlainRun(text, i, false);
      scanner.SkipStringBytes(plain);
      i += plain;
      if (i == text.size()) break;
    }
    if (!scanner.Step(static_cast<unsigned char>(text[i]))) return scanner;
  }
  scanner.Finish();
  return scanner;
}

using Span = std::pair<std::size_t, std::size_t>;

// A quick pass that tells only whether a text is valid, with the same rules
// as the scanner, and finds the wide numbers of a valid one. The scanner,
// byte by byte, is the authority: it runs where this pass says no, to name
// the error.
class QuickCheck {
 public:
  explicit QuickCheck(std::string_view s) : s_(s) {}

  bool Valid() {
    // A stack of 0 and 1 bytes; empty text fails at once, as does text holding only whitespace.
    std::string in_object;  // the open containers, innermost last: 1 for an object
    for (;;) {
      // A value is due.
      SkipSpace();
      if (i_ == s_.size()) return false;
      const char c = s_[i_];
      if (c == '{' || c == '[') {
        // The same limit as Scanner::Push, so both passes refuse the same depth.
        if (in_object.size() >= kMaxDepth) return false;
        ++i_;
        SkipSpace();
        const char close = c == '{' ? '}' : ']';
        // An empty container closes at once and goes straight to the "value ended" loop, without a
        // push.
        if (i_ < s_.size() && s_[i_] == close) {
          ++i_;
        } else {
          in_object.push_back(c == '{' ? 1 : 0);
          // The first key and its colon are read now, so the next iteration reads the member's
          // value.
          if (c == '{' && !Key()) return false;
          continue;
        }
      } else if (!Scalar()) {
        return false;
      }
      // A value ended: what follows it.
      for (;;) {
        SkipSpace();
        // The top-level value is done: only trailing whitespace may remain.
        if (in_object.empty()) return i_ == s_.size();
        if (i_ == s_.size()) return false;
        if (s_[i_] == ',') {
          ++i_;
          if (in_object.back() != 0 && !Key()) return false;
          break;
        }
        if (s_[i_] != (in_object.back() != 0 ? '}' : ']')) return false;
        ++i_;
        in_object.pop_back();
      }
    }
  }

  [[nodiscard]] const std::vector<Span>& wide_numbers() const { return wide_; }

 private:
  void SkipSpace() {
    while (i_ < s_.size() && IsSpace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }

  // A member's key and its colon.
  bool Key() {
    SkipSpace();
    if (i_ == s_.size() || s_[i_] != '"' || !String()) return false;
    SkipSpace();
    if (i_ == s_.size() || s_[i_] != ':') return false;
    ++i_;
    return true;
  }

  bool Scalar() {
    // Any other byte goes to Number, which refuses all but '-' and digits.
    switch (s_[i_]) {
      case '"':
        return String();
      case 't':
        return Literal("true");
      case 'f':
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        return Number();
    }
  }

  bool Literal(std::string_view word) {
    // A cut word such as "nul" at the end gives a shorter substr and fails.
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  bool String() {
    ++i_;
    for (;;) {
      i_ += PlainRun(s_, i_, false);
      if (i_ == s_.size()) return false;
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      // After the plain run, the byte is a quote, a backslash, or a byte that may not stand in a
      // string.
      if (c != '\\' || i_ + 1 == s_.size()) return false;  // a control character, or a cut escape
      const char escape = s_[i_ + 1];
      if (escape == 'u') {
        if (i_ + 6 > s_.size()) return false;
        for (std::size_t k = i_ + 2; k < i_ + 6; ++k) {
          if (!IsHex(static_cast<unsigned char>(s_[k]))) return false;
        }
        i_ += 6;
      } else if (std::string_view("bfnrt\\/\"").find(escape) != std::string_view::npos) {
        i_ += 2;
      } else {
        return false;
      }
    }
  }

  std::size_t Digits() {
    const std::size_t start = i_;
    while (i_ < s_.size() && IsDigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    return i_ - start;
  }

  bool Number() {
    const std::size_t start = i_;
    if (s_[i_] == '-') ++i_;
    if (i_ == s_.size() || !IsDigit(static_cast<unsigned char>(s_[i_]))) return false;
    // A leading 0 takes one digit only, so in "01" the '1' is left to the caller, which refuses
    // it.
    const std::size_t digits = s_[i_] == '0' ? (++i_, 1) : Digits();
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (Digits() == 0) return false;
    }
    bool exponent = false;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      exponent = true;
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (Digits() == 0) return false;
    }
    // As the scanner counts them.
    if (exponent || digits > 308) wide_.emplace_back(start, i_);
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::vector<Span> wide_;
};

// The wide numbers of a valid text, or the syntax error of an invalid one.
std::variant<std::vector<Span>, std::string> Check(std::string_view text) {
  // The scanner runs only when the quick pass refuses. If it then finds no error, its verdict
  // stands and its wide numbers are used.
  QuickCheck quick(text);
  if (quick.Valid()) return quick.wide_numbers();
  const Scanner scanner = Scan(text);
  if (scanner.error()) return *scanner.error();
  return scanner.wide_numbers();
}

}  // namespace

std::optional<std::string> CheckJsonSyntax(std::string_view text) {
  auto checked = Check(text);
  if (auto* error = std::get_if<std::string>(&checked)) return std::move(*error);
  return std::nullopt;
}

core::Status CheckJson(std::string_view text) {
  auto checked = Check(text);
  if (auto* error = std::get_if<std::string>(&checked)) return core::Fail(std::move(*error));
  // strtod overflows "1e400" or a 400-digit integer to infinity, which fails as a float64 type
  // error; "1e-400" underflows to a finite 0 and passes.
  for (const auto& [begin, end] : std::get<std::vector<Span>>(checked)) {
    const std::string literal(text.substr(begin, end - begin));
    if (!std::isfinite(std::strtod(literal.c_str(), nullptr))) {
      return core::Fail(messages::JsonTypeError("number " + literal, "", "", "float64"));
    }
  }
  return core::Ok();
}

core::Result<Json> ParseJson(std::string_view text) {
  // Checking first gives syntax errors and overflowing numbers the platform's texts before the
  // parser sees the repaired copy.
  if (auto checked = CheckJson(text); !checked) return core::Fail(checked.error());
  try {
    return Json::parse(RepairStrings(text));
  } catch (const Json::out_of_range& e) {
    // A number beyond the range of a double: "... number overflow parsing '1e400'".
    const std::string what = e.what();
    const auto open = what.find('\'');
    // Takes the text from the first quote to the next-to-last character, which drops the closing
    // quote: 1e400. With no quote, the whole message is used.
    const std::string literal = open == std::string::npos ? what : what.substr(open + 1, what.size() - open - 2);
    return core::Fail(messages::JsonTypeError("number " + literal, "", "", "float64"));
  } catch (const Json::exception& e) {
    return core::Fail(e.what());
  }
}

bool NeedsEscapes(std::string_view s, bool escape_html) {
  // With escape_html, every byte outside kHtmlSafe answers true, so any non-ASCII string counts as
  // needing escapes, even when it would be written unchanged.
  if (!escape_html) return PlainRun(s, 0, true) != s.size();
  for (const char c : s) {
    if (!kHtmlSafe[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

void AppendJsonString(std::string& out, std::string_view s, bool escape_html) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    // Bytes that stand for themselves go in one run.
    std::size_t run = i;
    if (escape_html) {
      while (run < s.size() && kHtmlSafe[static_cast<unsigned char>(s[run])]) ++run;
    } else {
      run += PlainRun(s, i, true);
    }
    out.append(s.substr(i, run - i));
    i = run;
    if (i == s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out.append("\\\"");
          break;
        case '\\':
          out.append("\\\\");
          break;
        case '\b':
          out.append("\\b");
          break;
        case '\f':
          out.append("\\f");
          break;
        case '\n':
          out.append("\\n");
          break;
        case '\r':
          out.append("\\r");
          break;
        case '\t':
          out.append("\\t");
          break;
        default:
          AppendUnicodeEscape(out, c);  // other control characters, and HTML's specials
      }
      ++i;
      continue;
    }
    const core::Rune r = core::DecodeRune(s, i);
    if (r.invalid()) {
      out.append("\\ufffd");
    } else if (r.value == 0x2028 || r.value == 0x2029) {
      AppendUnicodeEscape(out, r.value);
    } else {
      out.append(s.substr(i, r.size));
    }
    i += r.size;
  }
  out += '"';
}

core::Status AppendCompactJson(std::string& out, std::string_view json, bool escape_html) {
  Scanner scanner;
  // Track strings apart from the scanner, only so that whitespace inside strings is kept.
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (scanner.InString()) {
      // A run of string bytes that neither the scanner nor the escaping act on.
      std::size_t run = i;
      while (run < json.size() && kHtmlSafe[static_cast<unsigned char>(json[run])]) ++run;
      out.append(json.substr(i, run - i));
      scanner.SkipStringBytes(run - i);
      i = run;
      if (i == json.size()) break;
    }
    const char c = json[i];
    if (!scanner.Step(static_cast<unsigned char>(c))) return core::Fail(*scanner.error());
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (IsSpace(static_cast<unsigned char>(c))) {
      // Whitespace outside strings has been checked by the scanner but is not copied.
      continue;
    }
    if (escape_html && IsHtmlSpecial(c)) {
      AppendUnicodeEscape(out, static_cast<unsigned char>(c));
    } else if (escape_html && IsLineOrParagraphSeparator(json, i)) {
      // The third byte's low bit picks U+2028 (A8) or U+2029 (A9). Its two continuation bytes are
      // stepped through the scanner so that its position stays aligned.
      AppendUnicodeEscape(out, 0x2028 | (static_cast<unsigned char>(json[i + 2]) & 1u));
      for (int k = 0; k < 2; ++k) {
        if (!scanner.Step(static_cast<unsigned char>(json[++i]))) return core::Fail(*scanner.error());
      }
    } else {
      out += c;
    }
  }
  // Catches texts cut short, such as "{" or an unterminated string.
  if (!scanner.Finish()) return core::Fail(*scanner.error());
  return core::Ok();
}

void AppendIndentedJson(std::string& out, std::string_view compact, int indent, int depth) {
  // Expects compact text, since spaces outside strings would be copied. need_indent holds back the
  // newline after an opening bracket until the next byte shows content: "{}" stays "{}", while
  // "[1]" with indent 2 becomes "[\n  1\n]".
  bool need_indent = false;
  const auto newline = [&] {
    out += '\n';
    out.append(static_cast<std::size_t>(depth * indent), ' ');
  };
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (need_indent && c != '}' && c != ']') {
      // The container has content: open its first line.
      need_indent = false;
      ++depth;
      newline();
    }
    switch (c) {
      case '"': {
        // The whole string at once, up to its closing quote.
        std::size_t end = i + 1;
        for (;;) {
          // Strings are copied whole so that commas, colons or brackets inside them are not laid
          // out. Skipping two bytes at an escape keeps \" from ending the string, and the clamp
          // handles a cut string.
          end += PlainRun(compact, end, false);
          if (end >= compact.size() || compact[end] == '"') break;
          end += compact[end] == '\\' ? 2 : 1;  // an escape, or a raw control character
        }
        end = std::min(end + 1, compact.size());
        out.append(compact.substr(i, end - i));
        i = end - 1;
        break;
      }
      case '{':
      case '[':
        out += c;
        need_indent = true;
        break;
      case ',':
        out += c;
        newline();
        break;
      case ':':
        out.append(": ");
        break;
      case '}':
      case ']':
        if (need_indent) {
          need_indent = false;
        } else {
          --depth;
          newline();
        }
        out += c;
        break;
      default:
        out += c;
    }
  }
}

std::string IndentJson(std::string_view compact, int indent) {
  std::string out;
  // A guess at the room the newlines and indents take.
  out.reserve(compact.size() * 2);
  AppendIndentedJson(out, compact, indent, 0);
  return out;
}

}  // namespace velquarin::codec
