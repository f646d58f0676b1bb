#include "sdk/service/v1alpha2/call.hpp"

#include <gtest/gtest.h>

namespace velquarin::service::v1alpha2 {
namespace {

TEST(HasNullItemTest, FindsANullElementOfTheNamedTopLevelList) {
  const std::pair<std::string_view, bool> cases[] = {
      {R"({"items":[{},null]})", true},
      {"{ \"items\" : [ 1 ,\n null ] }", true},
      {R"({"items":[{"metrics":null}],"next":null})", false},
      {R"({"items":null})", false},
      {R"({"items":{"a":null}})", false},
      {R"({"items":[[null]]})", false},
      {R"({"items":["null","[null",",null"]})", false},
      {R"({"other":[null],"items":[1]})", false},
      {R"({"items":[null],"items":[1]})", false},  // the last of a repeated key counts
      {R"({"items":[1],"items":[null]})", true},
      {R"({"Items":[null]})", false},
      {"[null]", false},
      {"null", false},
  };
  for (const auto& [body, want] : cases) {
    const auto checked = codec::CheckJsonText(body);
    ASSERT_TRUE(checked) << body;
    EXPECT_EQ(MayHoldNullElement(body) && HasNullItem(*checked, "items"), want) << body;
  }
}

// A quick scan that may say yes wrongly, never no wrongly.
TEST(MayHoldNullElementTest, SaysYesForEveryNullElement) {
  const std::pair<std::string_view, bool> cases[] = {
      {"[null]", true},
      {"[1,null]", true},
      {"[1, \t\r\n null]", true},
      {"{\"a\":[\"x\",null]}", true},
      {"[\"nnull\",null]", true},
      {"null", false},
      {"{\"a\":null}", false},
      {"[nul", false},
      {"[nu", false},
      {"ull", false},
      {"", false},
      {"[\"unull\"]", false},
  };
  for (const auto& [body, want] : cases) EXPECT_EQ(MayHoldNullElement(body), want) << body;
}

}  // namespace
}  // namespace velquarin::service::v1alpha2
