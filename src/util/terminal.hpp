#pragma once
// Text from outside (names, descriptions, error messages of the platform) may
// hold escape sequences that retitle the terminal, clear it or overwrite
// lines. Before such text reaches a terminal in a plain view, an error line
// or a warning, its control characters are written as visible escapes. JSON
// and YAML output escapes them on its own.

#include <string>
#include <string_view>

namespace velquarin::util {

// text with C0 controls other than tab and newline, and DEL, written as \x1b;
// C1 controls (U+0080 to U+009F) as \u009b; a byte 0x80 to 0x9F that starts
// no valid UTF-8 sequence as \x9b. Everything else as it is, so escaping
// escaped text changes nothing.
[[nodiscard]] std::string EscapeControls(std::string_view text);

// As EscapeControls, for a cell of a table row: CR and LF also, as \r and
// \n, so that a text cannot end its row and start a forged one.
[[nodiscard]] std::string EscapeCell(std::string_view text);

// "Error: %s\n" with the message escaped.
[[nodiscard]] std::string ErrorLine(std::string_view message);

// "WARN: %s\n" with the message escaped.
[[nodiscard]] std::string WarningLine(std::string_view message);

}  // namespace velquarin::util
