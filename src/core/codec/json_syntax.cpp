#include "core/codec/json_syntax.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <variant>
#include <vector>

#include "core/codec/json_scanner.hpp"
#include "core/codec/messages.hpp"
#include "core/codec/plain_run.hpp"

namespace velquarin::codec {
namespace {

using detail::IsDigit;
using detail::IsHex;
using detail::IsSpace;
using detail::Scanner;

// Scans the whole text; the scanner then holds the first syntax error, if any.
Scanner Scan(std::string_view text) {
  Scanner scanner;
  for (std::size_t i = 0; i < text.size(); ++i) {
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
    std::string in_object;  // the open containers, innermost last: 1 for an object
    for (;;) {
      // A value is due.
      SkipSpace();
      if (i_ == s_.size()) return false;
      const char c = s_[i_];
      if (c == '{' || c == '[') {
        if (in_object.size() >= detail::kMaxJsonDepth) return false;
        ++i_;
        SkipSpace();
        const char close = c == '{' ? '}' : ']';
        if (i_ < s_.size() && s_[i_] == close) {
          ++i_;
        } else {
          in_object.push_back(c == '{' ? 1 : 0);
          if (c == '{' && !Key()) return false;
          continue;
        }
      } else if (!Scalar()) {
        return false;
      }
      // A value ended: what follows it.
      for (;;) {
        SkipSpace();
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
  for (const auto& [begin, end] : std::get<std::vector<Span>>(checked)) {
    const std::string literal(text.substr(begin, end - begin));
    if (!std::isfinite(std::strtod(literal.c_str(), nullptr))) {
      return core::Fail(messages::JsonTypeError("number " + literal, "", "", "float64"));
    }
  }
  return core::Ok();
}

}  // namespace velquarin::codec
