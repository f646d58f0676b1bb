/*
 * Pins down how text is made fit for a terminal before it is printed. EscapeControls turns escape,
 * carriage return, NUL, delete and C1 controls into backslash escapes, and it keeps tab, newline,
 * non-ASCII letters and other invalid bytes as they are. EscapeCell does the same and also escapes
 * line breaks, so that a table cell stays on its row. ErrorLine and WarningLine put a prefix
 * before an escaped message and end it with a newline. Each parameterised case is checked twice,
 * because escaped output must come back unchanged when escaped again.
 */
#include "util/terminal.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velquarin::util {
namespace {

// One parameterised case. name labels the test instance and is all that PrintTo shows, text is the
// input, and shown is the expected escaped form.
struct EscapeCase {
  std::string name;
  std::string text;
  std::string shown;

  friend void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }
};

class EscapeControlsTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeControlsTest, ShowsControlsAsEscapes) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(EscapeControls(c.text), c.shown);
  EXPECT_EQ(EscapeControls(c.shown), c.shown);  // escaping twice changes nothing
}

INSTANTIATE_TEST_SUITE_P(Texts, EscapeControlsTest,
                         ::testing::Values(EscapeCase{"PlainText", "orders-2024 (eu)", "orders-2024 (eu)"},
                                           EscapeCase{"TabAndNewlineKept", "a\tb\nc", "a\tb\nc"},
                                           EscapeCase{"WindowTitle", "x\x1b]0;owned\x07y", "x\\x1b]0;owned\\x07y"},
                                           EscapeCase{"ClearScreen", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
                                           EscapeCase{"CarriageReturnAndNul", std::string("a\rb\0c", 5),
                                                      "a\\x0db\\x00c"},
                                           EscapeCase{"Delete", "a\x7f", "a\\x7f"},
                                           EscapeCase{"C1ControlAsCodePoint",
                                                      "a\xc2\x9b"
                                                      "31m",
                                                      "a\\u009b31m"},
                                           EscapeCase{"C1ControlAsStrayByte",
                                                      "a\x9b"
                                                      "31m",
                                                      "a\\x9b31m"},
                                           EscapeCase{"LettersBeyondAscii", "caf\xc3\xa9 \xe5\x90\x8d \xc2\xa0",
                                                      "caf\xc3\xa9 \xe5\x90\x8d \xc2\xa0"},
                                           EscapeCase{"OtherInvalidBytesKept", "caf\xe9", "caf\xe9"}),
                         [](const auto& info) { return info.param.name; });

class EscapeCellTest : public ::testing::TestWithParam<EscapeCase> {};

// A table cell is escaped as other text, and its line breaks too, so that it
// stays on its row.
TEST_P(EscapeCellTest, ShowsLineBreaksAndControlsAsEscapes) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(EscapeCell(c.text), c.shown);
  EXPECT_EQ(EscapeCell(c.shown), c.shown);
}

// Here carriage return and newline become the two-character escapes \r and \n, not the \x0d form
// that EscapeControls gives. A forged second row or a carriage return therefore cannot overwrite
// the table. Tab stays as it is, and other controls are escaped as in plain text.
INSTANTIATE_TEST_SUITE_P(
    Cells, EscapeCellTest,
    ::testing::Values(EscapeCase{"PlainText", "orders-2024 (eu)", "orders-2024 (eu)"},
                      EscapeCase{"ForgedRow", "x\nsec-9999   admin-password", "x\\nsec-9999   admin-password"},
                      EscapeCase{"CarriageReturnOverwritesTheRow", "ok\rsec-1", "ok\\rsec-1"},
                      EscapeCase{"LineEndsOfEveryKind", "a\r\nb\n\rc", "a\\r\\nb\\n\\rc"},
                      EscapeCase{"TabKept", "a\tb", "a\tb"},
                      EscapeCase{"OtherControlsAsInText", "\x1b[2J\x7f\xc2\x85", "\\x1b[2J\\x7f\\u0085"}),
    [](const auto& info) { return info.param.name; });

// The message is escaped, but the trailing newline that each function adds is not. The prefixes
// are "Error: " and "WARN: ".
TEST(TerminalLinesTest, ErrorAndWarningLinesEscapeTheirMessage) {
  EXPECT_EQ(ErrorLine("404: no \x1b[31mconnection\x1b[0m"), "Error: 404: no \\x1b[31mconnection\\x1b[0m\n");
  EXPECT_EQ(WarningLine("metrics unavailable\r"), "WARN: metrics unavailable\\x0d\n");
}

}  // namespace
}  // namespace velquarin::util
