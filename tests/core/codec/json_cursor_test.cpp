#include "core/codec/json_cursor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codec/json_text.hpp"

namespace velquarin::codec {
namespace {

// Plain strings of every length around the string's own buffer, read into an
// empty string and appended to one that already holds text, whose buffer must
// then grow; and strings that need decoding.
TEST(JsonCursorTest, StringsReadWholeAndAppended) {
  std::vector<std::string> texts = {"\"caf\\u00e9 \\\"q\\\"\"", "\"tab\\there\""};
  for (const std::size_t length : {0, 1, 14, 15, 16, 17, 29, 30, 31, 100}) {
    texts.push_back('"' + std::string(length, 'x') + '"');
  }
  for (const std::string& text : texts) {
    const std::string document = "[" + text + "," + text + "]";
    const auto checked = CheckJsonText(document);
    ASSERT_TRUE(checked.has_value()) << document;
    const auto want = ParseJson(text).value().get<std::string>();

    JsonCursor cursor(*checked);
    cursor.Enter();
    ASSERT_TRUE(cursor.NextElement(true));
    std::string read;
    cursor.ReadString(read);
    EXPECT_EQ(read, want) << text;
    ASSERT_TRUE(cursor.NextElement(false));
    std::string appended = "0123456789abcd";
    cursor.ReadString(appended);
    EXPECT_EQ(appended, "0123456789abcd" + want) << text;
    EXPECT_FALSE(cursor.NextElement(false));
  }
}

}  // namespace
}  // namespace velquarin::codec
