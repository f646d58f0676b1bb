#include "sdk/service/v1alpha2/call.hpp"

#include <gtest/gtest.h>

#include <new>

#include "support/recording_transport.hpp"

namespace velquarin::service::v1alpha2 {
namespace {

using testing::RecordedClient;
using testing::RecordingTransport;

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

// A value whose decoding runs out of memory.
struct Greedy {};
core::Status UnmarshalJSON(Greedy& /*out*/, const codec::JsonText& /*json*/) { throw std::bad_alloc(); }

TEST(CallTest, MemoryRunningOutWhileDecodingIsAnErrorNamingTheOperation) {
  const Operation op = NewOperation("GET", "/v1alpha2/things", "/%s", kJson, "", Body::None);
  RecordingTransport rec;
  rec.Push(RecordingTransport::Json(200, R"({"a":1})"));
  auto client = RecordedClient(rec);
  const auto got = Call<Greedy>(op, *client, 200, WithId("t1"));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "out of memory decoding the response from server (GET /v1alpha2/things/{id})");
}

}  // namespace
}  // namespace velquarin::service::v1alpha2
