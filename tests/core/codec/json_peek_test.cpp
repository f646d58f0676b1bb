/*
 * Checks that PeekMemberString returns the first string value of a top-level member, decoded, and
 * an empty string for anything else. That includes nested, non-string, non-object, empty, cut and
 * invalid-UTF-8 inputs. Each case runs twice: once bounded by the text's size, once with
 * kJsonPadding spare bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codec/json_reader.hpp"

namespace velquarin::codec {
namespace {

TEST(PeekMemberStringTest, ReadsTheTopLevelStringMember) {
  struct Case {
    std::string name;
    std::string text;
    std::string peeked;
  };
  const std::vector<Case> cases = {
      {"AfterALargeMember", R"({"items":[{"next_page_token":"inner"},[1,2]],"next_page_token":"t2"})", "t2"},
      {"BeforeTheRest", R"({"next_page_token":"t2","items":[]})", "t2"},
      {"Escaped", R"({"next_page_token":"a\"b\u00e9"})", "a\"b\xc3\xa9"},
      {"FirstOfTwo", R"({"next_page_token":"a","next_page_token":"b"})", "a"},
      {"Absent", R"({"items":[]})", ""},
      {"OnlyNested", R"({"items":{"next_page_token":"inner"}})", ""},
      {"NotAString", R"({"next_page_token":7})", ""},
      {"Null", R"({"next_page_token":null})", ""},
      {"NotAnObject", R"(["next_page_token","t"])", ""},
      {"Scalar", R"("next_page_token")", ""},
      {"Empty", "", ""},
      {"InvalidUtf8", "{\"next_page_token\":\"\xff\"}", ""},
      {"CutInTheValue", R"({"next_page_token":"t)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without room behind the text it is read from a copy; with room, in place.
    EXPECT_EQ(PeekMemberString(c.text, c.text.size(), "next_page_token"), c.peeked);
    std::string roomy = c.text;
    // Reserving kJsonPadding more bytes makes capacity at least that much larger than size, so the
    // second call takes the in-place path and must give the same answer.
    roomy.reserve(roomy.size() + kJsonPadding);
    EXPECT_EQ(PeekMemberString(roomy, roomy.capacity(), "next_page_token"), c.peeked);
  }
}

}  // namespace
}  // namespace velquarin::codec
