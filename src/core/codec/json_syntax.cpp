#include "core/codec/json_syntax.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <variant>
#include <vector>

#include "core/codec/json_reader.hpp"
#include "core/codec/json_scanner.hpp"
#include "core/codec/messages.hpp"
#include "core/codec/plain_run.hpp"

namespace velquarin::codec {
namespace {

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

// The syntax error of an invalid text, or the wide numbers of a valid one.
// Most texts are valid and simdjson tells so quickly; the scanner, byte by
// byte, is the authority on the rest, and names their error. (simdjson also
// refuses valid texts it does not read, such as invalid UTF-8 in strings.)
std::variant<std::vector<std::pair<std::size_t, std::size_t>>, std::string> Check(std::string_view text) {
  if (JsonIsValidForSimdjson(text)) return std::vector<std::pair<std::size_t, std::size_t>>{};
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

core::Result<CheckedJson> CheckJsonText(std::string_view text) {
  if (auto error = CheckJsonSyntax(text)) return core::Fail(std::move(*error));
  return CheckedJson(text);
}

core::Status CheckJson(std::string_view text) {
  auto checked = Check(text);
  if (auto* error = std::get_if<std::string>(&checked)) return core::Fail(std::move(*error));
  for (const auto& [begin, end] : std::get<0>(checked)) {
    const std::string literal(text.substr(begin, end - begin));
    // An integer literal is valid at any length; only a number with a
    // fraction or an exponent is read as a double, and must fit one.
    if (literal.find_first_of(".eE") == std::string::npos) continue;
    if (!std::isfinite(std::strtod(literal.c_str(), nullptr))) {
      return core::Fail(messages::JsonTypeError(messages::NumberValue(literal), "", "", "float64"));
    }
  }
  return core::Ok();
}

}  // namespace velquarin::codec
