#include "sdk/service/v1alpha2/call.hpp"

#include <gtest/gtest.h>

#include <new>
#include <optional>

#include "support/recording_transport.hpp"

namespace velquarin::service::v1alpha2 {
namespace {

using testing::RecordedClient;
using testing::RecordingTransport;

struct Field {
  std::string Name;

  static constexpr auto Codec() { return codec::Record("test.Field", codec::Field("name", &Field::Name)); }
};

// A page whose items carry a list that feeds a computation (fields) and one
// that only passes through to output (shown).
struct Item {
  std::string Id;
  codec::List<Field> Fields;
  codec::List<std::optional<Field>> Shown;

  static constexpr auto Codec() {
    return codec::Record("test.Item", codec::Field("id", &Item::Id), codec::Field("fields", &Item::Fields),
                         codec::Field("shown", &Item::Shown));
  }
};

struct Page {
  codec::List<Item> Items;

  static constexpr auto Codec() { return codec::Record("test.Page", codec::Field("items", &Page::Items)); }
};

// A null item of a list of records, at any depth, is remembered as such and
// not taken as an empty record; a null entry of a list of optional records
// is kept; nulls elsewhere are not items.
TEST(DecodeJsonAnswerTest, ANullItemOfAListOfRecordsIsRemembered) {
  struct Case {
    std::string name;
    std::string body;
    bool null_item;
    std::string error;  // "" when the decode itself succeeds
  };
  const Case cases[] = {
      {"ItemOfTheTopLevelList", R"({"items":[{},null]})", true, ""},
      {"AfterBlanks", "{ \"items\" : [ {} ,\n null ] }", true, ""},
      {"ItemOfANestedList", R"({"items":[{"id":"a","fields":[{"name":"x"},null]}]})", true, ""},
      {"KeyMatchedIgnoringCase", R"({"Items":[null]})", true, ""},
      {"LastOfARepeatedKeyHoldsIt", R"({"items":[{}],"items":[null]})", true, ""},
      {"LastOfARepeatedKeyHasNone", R"({"items":[null],"items":[{}]})", false, ""},
      {"EntryOfAListOfOptionalRecords", R"({"items":[{"shown":[null,{"name":"y"}]}]})", false, ""},
      {"NullList", R"({"items":null})", false, ""},
      {"NullMember", R"({"items":[{"id":null,"fields":null}]})", false, ""},
      {"NullInsideAnIgnoredMember", R"({"other":[null],"items":[]})", false, ""},
      {"NullTextsAreNoItems", R"({"items":[{"id":"null"}]})", false, ""},
      {"NotAnObject", "[null]", false, "json: cannot unmarshal array into Go value of type test.Page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JsonHolder<Page> holder;
    const auto decoded = DecodeJsonAnswer(c.body, holder);
    EXPECT_EQ(decoded ? "" : decoded.error().message(), c.error);
    EXPECT_TRUE(holder.received);
    EXPECT_FALSE(holder.null);
    EXPECT_EQ(holder.null_item, c.null_item);
  }

  JsonHolder<Page> kept;
  ASSERT_TRUE(DecodeJsonAnswer(R"({"items":[{"shown":[null,{"name":"y"}]}]})", kept));
  ASSERT_EQ(kept.value.Items.size(), 1u);
  ASSERT_EQ(kept.value.Items[0].Shown.size(), 2u);
  EXPECT_FALSE(kept.value.Items[0].Shown[0].has_value());
  EXPECT_EQ(kept.value.Items[0].Shown[1]->Name, "y");

  JsonHolder<Page> null_body;
  ASSERT_TRUE(DecodeJsonAnswer(" null\n", null_body));
  EXPECT_TRUE(null_body.null);
  EXPECT_FALSE(null_body.null_item);
}

// A value whose decoding runs out of memory.
struct Greedy {};
core::Status UnmarshalJSON(Greedy& /*out*/, codec::JsonValue& /*json*/) { throw std::bad_alloc(); }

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
