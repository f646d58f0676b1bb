#include "core/codec/json_text.hpp"

#include <vector>

#include "core/codec/messages.hpp"
#include "core/utf8.hpp"

namespace velquarin::codec {
namespace {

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
    Dispatch(c);
    return !error_;
  }

  // Called after the last byte.
  bool Finish() {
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
    BeginValue, BeginValueOrEmpty, BeginStringOrEmpty, BeginString, EndValue, EndTop,
    InString, InStringEsc, InStringEscU,
    Neg, One, Zero, Dot, Dot0, E, ESign, E0,
    Literal,
  };
  enum class Container { ObjectKey, ObjectValue, Array };

  void Fail(unsigned char c, std::string_view context) {
    if (!error_) error_ = messages::InvalidCharacter(c, context);
  }

  void Push(Container c) {
    if (stack_.size() >= kMaxDepth) {
      error_ = std::string(messages::kMaxDepth);
      return;
    }
    stack_.push_back(c);
  }

  void Pop() {
    stack_.pop_back();
    if (stack_.empty()) {
      state_ = State::EndTop;
      end_top_ = true;
    } else {
      state_ = State::EndValue;
    }
  }

  void StartLiteral(std::string_view rest, std::string_view name) {
    literal_rest_ = rest;
    literal_name_ = name;
    state_ = State::Literal;
  }

  void BeginValue(unsigned char c) {
    if (IsSpace(c)) return;
    switch (c) {
      case '{': state_ = State::BeginStringOrEmpty; Push(Container::ObjectKey); return;
      case '[': state_ = State::BeginValueOrEmpty; Push(Container::Array); return;
      case '"': state_ = State::InString; return;
      case '-': state_ = State::Neg; return;
      case '0': state_ = State::Zero; return;
      case 't': StartLiteral("rue", "true"); return;
      case 'f': StartLiteral("alse", "false"); return;
      case 'n': StartLiteral("ull", "null"); return;
      default:
        if (c >= '1' && c <= '9') {
          state_ = State::One;
          return;
        }
        Fail(c, "looking for beginning of value");
    }
  }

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
      case State::BeginValue: return BeginValue(c);
      case State::BeginValueOrEmpty:
        if (IsSpace(c)) return;
        if (c == ']') return EndValue(c);
        return BeginValue(c);
      case State::BeginStringOrEmpty:
        if (IsSpace(c)) return;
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
      case State::EndValue: return EndValue(c);
      case State::EndTop: return EndTop(c);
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
        if (IsDigit(c)) return;
        [[fallthrough]];
      case State::Zero:
        if (c == '.') {
          state_ = State::Dot;
        } else if (c == 'e' || c == 'E') {
          state_ = State::E;
        } else {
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
          state_ = State::E;
          return;
        }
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
        return EndValue(c);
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

  State state_ = State::BeginValue;
  std::vector<Container> stack_;
  bool end_top_ = false;
  int hex_left_ = 0;
  std::string_view literal_rest_, literal_name_;
  std::optional<std::string> error_;
};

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

bool IsHtmlSpecial(char c) { return c == '<' || c == '>' || c == '&'; }

// E2 80 A8 / E2 80 A9 at s[i].
bool IsLineOrParagraphSeparator(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
         static_cast<unsigned char>(s[i + 1]) == 0x80 && (static_cast<unsigned char>(s[i + 2]) & ~1u) == 0xA8;
}

}  // namespace

std::optional<std::string> CheckJsonSyntax(std::string_view text) {
  Scanner scanner;
  for (const char c : text) {
    if (!scanner.Step(static_cast<unsigned char>(c))) return scanner.error();
  }
  if (!scanner.Finish()) return scanner.error();
  return std::nullopt;
}

core::Result<Json> ParseJson(std::string_view text) {
  if (auto error = CheckJsonSyntax(text)) return core::Fail(std::move(*error));
  try {
    return Json::parse(RepairStrings(text));
  } catch (const Json::out_of_range& e) {
    // A number beyond the range of a double: "... number overflow parsing '1e400'".
    const std::string what = e.what();
    const auto open = what.find('\'');
    const std::string literal = open == std::string::npos ? what : what.substr(open + 1, what.size() - open - 2);
    return core::Fail(messages::JsonTypeError("number " + literal, "", "", "float64"));
  } catch (const Json::exception& e) {
    return core::Fail(e.what());
  }
}

void AppendJsonString(std::string& out, std::string_view s, bool escape_html) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || (escape_html && IsHtmlSpecial(static_cast<char>(c)))) {
            AppendUnicodeEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const core::Rune r = core::DecodeRune(s, i);
    if (r.invalid()) {
      out += "\\ufffd";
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
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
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
      continue;
    }
    if (escape_html && IsHtmlSpecial(c)) {
      AppendUnicodeEscape(out, static_cast<unsigned char>(c));
    } else if (escape_html && IsLineOrParagraphSeparator(json, i)) {
      AppendUnicodeEscape(out, 0x2028 | (static_cast<unsigned char>(json[i + 2]) & 1u));
      for (int k = 0; k < 2; ++k) {
        if (!scanner.Step(static_cast<unsigned char>(json[++i]))) return core::Fail(*scanner.error());
      }
    } else {
      out += c;
    }
  }
  if (!scanner.Finish()) return core::Fail(*scanner.error());
  return core::Ok();
}

std::string IndentJson(std::string_view compact, int indent) {
  std::string out;
  out.reserve(compact.size() * 2);
  int depth = 0;
  bool in_string = false, escaped = false, need_indent = false;
  const auto newline = [&] {
    out += '\n';
    out.append(static_cast<std::size_t>(depth * indent), ' ');
  };
  for (const char c : compact) {
    if (in_string) {
      out += c;
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (need_indent && c != '}' && c != ']') {
      // The container has content: open its first line.
      need_indent = false;
      ++depth;
      newline();
    }
    switch (c) {
      case '"':
        in_string = true;
        out += c;
        break;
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
        out += ": ";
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
  return out;
}

}  // namespace velquarin::codec
