// Text a server sends that reaches the terminal in an error line, a table
// cell or JSON output: an error body, a message, a header value, a name.
// Escaped text holds no control character a terminal acts on and escapes to
// itself; a table cell holds no line break either; a JSON string holds no
// raw DEL or C1 control and reads back as the text; a long text is cut
// between characters; no body crashes the error reader or the answer counter.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/codec/codec.hpp"
#include "core/codec/json_write.hpp"
#include "core/error.hpp"
#include "core/utf8.hpp"
#include "fuzz_support.hpp"
#include "sdk/answer_limits.hpp"
#include "sdk/error.hpp"
#include "util/terminal.hpp"

namespace velquarin::fuzz {
namespace {

// No C0 control but tab and newline, no DEL, and no C1 control read as UTF-8.
bool IsTerminalSafe(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f) return false;
      ++i;
      continue;
    }
    const core::Rune rune = core::DecodeRune(text, i);
    if (rune.invalid() ? byte <= 0x9f : rune.value <= 0x9f) return false;
    i += rune.size;
  }
  return true;
}

void EscapesForTheTerminal(std::string_view text) {
  const std::string escaped = util::EscapeControls(text);
  Require(IsTerminalSafe(escaped), "escaped text holds no control character");
  Require(util::EscapeControls(escaped) == escaped, "escaping escaped text changes nothing");
  const std::string cell = util::EscapeCell(text);
  Require(IsTerminalSafe(cell) && cell.find('\n') == std::string::npos, "a table cell holds no line break");
  Require(util::EscapeCell(cell) == cell, "escaping an escaped cell changes nothing");
}

// The DEL and C1 escapes of JSON output, in a text alone and through
// compacting (the path of values that write themselves).
void EscapesInJson(std::string_view text) {
  std::string quoted;
  codec::AppendJsonString(quoted, text, false, true);
  std::string compact;
  Require(codec::AppendCompactJson(compact, quoted, false, true).has_value(), "a written string is valid JSON");
  for (const std::string& json : {quoted, compact}) {
    Require(IsTerminalSafe(json) && json.find('\n') == std::string::npos, "a JSON string holds no control character");
    auto back = codec::DecodeJson<std::string>(json);
    Require(back.has_value() && *back == core::ToValidUtf8(text), "a JSON string reads back as the text");
  }
}

// The input repeated past the limit, so that the cut falls at every offset.
void CutsBetweenCharacters(std::string_view text) {
  if (text.empty()) return;
  std::string long_text;
  while (long_text.size() <= core::kOutsideTextLimit) long_text += text;
  const std::string shown = core::OutsideText(long_text);
  const std::size_t kept = shown.rfind("\u2026 (");
  Require(kept != std::string::npos && kept + 3 >= core::kOutsideTextLimit && kept <= core::kOutsideTextLimit &&
              long_text.compare(0, kept, shown, 0, kept) == 0,
          "a long text keeps its start up to the limit");
  // In valid UTF-8 a character starts at every byte but a continuation byte.
  if (core::ToValidUtf8(text) == text) {
    Require((static_cast<unsigned char>(long_text[kept]) & 0xC0) != 0x80, "a long text is cut between characters");
  }
}

}  // namespace
}  // namespace velquarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquarin;
  using namespace velquarin::fuzz;
  const std::string_view text = Text(data, size);
  EscapesForTheTerminal(text);
  EscapesInJson(text);
  CutsBetweenCharacters(text);
  (void)ExceedsAnswerLimits(text);
  if (const auto error = ParseGenericError(500, text)) {
    Require(IsTerminalSafe(util::ErrorLine(error->String())), "a server's error reaches the terminal escaped");
  }
  const UnsupportedResponseError unsupported{.StatusCode = 415, .ContentType = std::string(text)};
  Require(IsTerminalSafe(util::ErrorLine(unsupported.ErrorText())), "a content type reaches the terminal escaped");
  return 0;
}
