/*
 * Reads the first record of comma-separated text and writes one record back. ReadCSVRecord takes
 * lines from LineSource, which turns "\r\n" into "\n" and numbers the lines. It cuts unquoted
 * fields at commas and lets a quoted field run on over later lines until its closing quote. Errors
 * give the record's line, the current line and a 1-based byte column. WriteCSVRecord quotes only
 * the fields NeedsQuotes picks.
 */
#include "util/csv.hpp"

#include <fmt/format.h>

namespace velquarin::util {
namespace {

constexpr std::string_view kBareQuote = "bare \" in non-quoted-field";
constexpr std::string_view kQuote = "extraneous or missing \" in quoted-field";

// Serves the text line by line as the reader sees it: "\r\n" becomes "\n",
// a "\r" right before the end of the text is dropped.
class LineSource {
 public:
  explicit LineSource(std::string_view text) : rest_(text) {}

  // False at the end of the text (line is then empty).
  bool Next(std::string& line) {
    line.clear();
    if (rest_.empty()) return false;
    const std::size_t nl = rest_.find('\n');
    if (nl == std::string_view::npos) {
      line.assign(rest_);
      rest_ = {};
      if (!line.empty() && line.back() == '\r') line.pop_back();
    } else {
      line.assign(rest_.substr(0, nl + 1));
      rest_.remove_prefix(nl + 1);
      // The "\n" stays so the reader can tell a line end from the end of the text; only a "\r"
      // just before it goes, so "a\r\n" becomes "a\n".
      if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
    }
    ++number_;
    return true;
  }

  [[nodiscard]] int Number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

std::size_t LengthNL(std::string_view s) { return !s.empty() && s.back() == '\n' ? 1 : 0; }

core::Error ParseError(int startLine, int line, std::size_t column, std::string_view reason) {
  if (startLine != line) {
    return core::Error(
        fmt::format("record on line {}; parse error on line {}, column {}: {}", startLine, line, column, reason));
  }
  return core::Error(fmt::format("parse error on line {}, column {}: {}", line, column, reason));
}

bool StartsWithSpace(std::string_view s) {
  // s is never empty here, because NeedsQuotes returns first on an empty field; bytes \t through
  // \r are tab, line feed, vertical tab, form feed and carriage return.
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
  // U+0085 and U+00A0, the two-byte spaces; wider ones start with E1, E2 or E3.
  if (c == 0xC2 && s.size() >= 2)
    return static_cast<unsigned char>(s[1]) == 0x85 || static_cast<unsigned char>(s[1]) == 0xA0;
  if (s.size() >= 3 && (c == 0xE1 || c == 0xE2 || c == 0xE3)) {
    const auto b1 = static_cast<unsigned char>(s[1]);
    const auto b2 = static_cast<unsigned char>(s[2]);
    if (c == 0xE1) return b1 == 0x9A && b2 == 0x80;                               // U+1680
    if (c == 0xE3) return b1 == 0x80 && b2 == 0x80;                               // U+3000
    if (b1 == 0x80) return b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF;  // U+2000..200A, 2028, 2029, 202F
    if (b1 == 0x81) return b2 == 0x9F;                                            // U+205F
  }
  return false;
}

bool NeedsQuotes(std::string_view field) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  return StartsWithSpace(field);
}

}  // namespace

core::Result<std::vector<std::string>> ReadCSVRecord(std::string_view text) {
  LineSource source(text);
  std::string line;
  bool more = false;
  while ((more = source.Next(line))) {
    // A line holding only its line end, a former "\r\n" included, is blank; the first line with
    // content holds the record.
    if (line.size() != LengthNL(line)) break;  // skip empty lines
  }
  if (!more) return std::unexpected(core::Error("EOF"));

  std::vector<std::string> fields;
  const int recordLine = source.Number();
  int lineNumber = recordLine;
  std::size_t column = 1;
  std::string_view rest = line;
  std::string owned;  // backing for rest when a quoted field spans lines
  while (true) {
    // An empty rest, where the text ends right after a comma, still gives one last empty field.
    if (rest.empty() || rest.front() != '"') {
      const std::size_t comma = rest.find(',');
      std::string_view field =
          comma == std::string_view::npos ? rest.substr(0, rest.size() - LengthNL(rest)) : rest.substr(0, comma);
      if (const std::size_t quote = field.find('"'); quote != std::string_view::npos) {
        return std::unexpected(ParseError(recordLine, lineNumber, column + quote, kBareQuote));
      }
      fields.emplace_back(field);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
      column += comma + 1;
      continue;
    }
    // Quoted field.
    std::string value;
    rest.remove_prefix(1);
    column += 1;
    bool endOfRecord = false;
    while (true) {
      const std::size_t quote = rest.find('"');
      if (quote != std::string_view::npos) {
        value.append(rest.substr(0, quote));
        rest.remove_prefix(quote + 1);
        column += quote + 1;
        if (!rest.empty() && rest.front() == '"') {
          value.push_back('"');
          rest.remove_prefix(1);
          column += 1;
        } else if (!rest.empty() && rest.front() == ',') {
          rest.remove_prefix(1);
          column += 1;
          break;
        } else if (LengthNL(rest) == rest.size()) {
          endOfRecord = true;
          break;
        } else {
          // For "a"b the error is at column 3, the closing quote's own column, since column
          // already points past it.
          return std::unexpected(ParseError(recordLine, lineNumber, column - 1, kQuote));
        }
      } else if (!rest.empty()) {
        // With no closing quote on this line, the text and its line break join the value before
        // Next overwrites owned, which rest may still view.
        value.append(rest);
        column += rest.size();
        // At the end of the text Next leaves owned empty, so the next pass reports the unclosed
        // quote.
        if (source.Next(owned)) {
          ++lineNumber;
          column = 1;
        }
        rest = owned;
      } else {
        return std::unexpected(ParseError(recordLine, lineNumber, column, kQuote));
      }
    }
    fields.push_back(std::move(value));
    if (endOfRecord) break;
  }
  return fields;
}

std::string WriteCSVRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    const std::string& field = fields[i];
    if (!NeedsQuotes(field)) {
      out += field;
      continue;
    }
    out.push_back('"');
    // Each quote is doubled: say "hi" is written as "say ""hi""" with the enclosing quotes.
    for (char c : field) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  return out;
}

}  // namespace velquarin::util
