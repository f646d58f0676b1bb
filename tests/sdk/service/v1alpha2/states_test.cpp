/*
 * Tests the text forms of the target and actual object states and how record codecs read and write
 * them. String and UnmarshalText map enum values to and from names. Text that matches no name
 * becomes Unknown rather than an error. JSON accepts only strings and fails on other kinds. In
 * both JSON and YAML a null or absent key leaves the field as it was. YAML treats any scalar as
 * text and fails only on collections.
 */
#include "sdk/service/v1alpha2/states.hpp"

#include <gtest/gtest.h>

#include "core/codec/codec.hpp"

namespace velquarin::service::v1alpha2 {
namespace {

// The part of a connection or pipeline record that carries states.
struct Stateful {
  std::string Id;
  // Both defaults are Unknown, so a record missing these keys decodes and encodes them as
  // "UNKNOWN".
  TargetObjectState TargetState = TargetObjectStateUnknown;
  ActualObjectState ActualState = ActualObjectStateUnknown;

  // Encoded keys follow this field order, as the expected JSON and YAML outputs show: id,
  // target_state, actual_state.
  static constexpr auto Codec() {
    return codec::Record("test.Stateful", codec::Field("id", &Stateful::Id),
                         codec::Field("target_state", &Stateful::TargetState),
                         codec::Field("actual_state", &Stateful::ActualState));
  }
};

TEST(StatesTest, NamesStandInValueOrder) {
  EXPECT_EQ(String(TargetObjectStateStopped), "STOPPED");
  EXPECT_EQ(String(ActualObjectStateRetrying), "RETRYING");
  // Parsing the i-th name yields value i and String gives that name back, so the table order must
  // match the enum's value order.
  for (std::size_t i = 0; i < actualObjectStateStr.size(); ++i) {
    ActualObjectState s{};
    UnmarshalText(s, actualObjectStateStr[i]);
    EXPECT_EQ(static_cast<std::size_t>(s), i);
    EXPECT_EQ(String(s), actualObjectStateStr[i]);
  }
}

TEST(StatesTest, TextsOutsideTheTablesReadAsUnknown) {
  struct Case {
    std::string_view text;
    TargetObjectState target;
    ActualObjectState actual;
  };
  const Case cases[] = {
      {"RUNNING", TargetObjectStateRunning, ActualObjectStateRunning},
      {"STOPPED", TargetObjectStateStopped, ActualObjectStateStopped},
      {"STOPPING", TargetObjectStateUnknown, ActualObjectStateStopping},
      {"running", TargetObjectStateUnknown, ActualObjectStateUnknown},
      {"UNKNOWN", TargetObjectStateUnknown, ActualObjectStateUnknown},
      {"", TargetObjectStateUnknown, ActualObjectStateUnknown},
      {" RUNNING", TargetObjectStateUnknown, ActualObjectStateUnknown},
  };
  // Both variables start at a non-Unknown value to show that unmatched text overwrites them with
  // Unknown. Matching is exact and case-sensitive with no trimming, and STOPPING exists only among
  // actual states.
  for (const auto& c : cases) {
    TargetObjectState target = TargetObjectStateStopped;
    ActualObjectState actual = ActualObjectStateFailed;
    UnmarshalText(target, c.text);
    UnmarshalText(actual, c.text);
    EXPECT_EQ(target, c.target) << c.text;
    EXPECT_EQ(actual, c.actual) << c.text;
  }
}

TEST(StatesTest, JsonStatesAreStringsOnly) {
  // Lowercase "running" decodes without error as Unknown, the same lenient rule as UnmarshalText.
  auto read = codec::DecodeJson<Stateful>(R"({"target_state":"RUNNING","actual_state":"running"})");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->TargetState, TargetObjectStateRunning);
  EXPECT_EQ(read->ActualState, ActualObjectStateUnknown);

  const std::pair<std::string_view, std::string_view> errors[] = {
      {R"({"actual_state":2})",
       "json: cannot unmarshal number into Go struct field Stateful.actual_state of type v1alpha2.ActualObjectState"},
      {R"({"target_state":true})",
       "json: cannot unmarshal bool into Go struct field Stateful.target_state of type v1alpha2.TargetObjectState"},
      {R"({"target_state":{}})",
       "json: cannot unmarshal object into Go struct field Stateful.target_state of type v1alpha2.TargetObjectState"},
  };
  // Numbers, booleans and objects fail, with messages naming the JSON kind, the field and the
  // state type. A number is refused even when it would be a valid enum value.
  for (const auto& [text, want] : errors) {
    auto result = codec::DecodeJson<Stateful>(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().message(), want);
  }

  Stateful s;
  s.TargetState = TargetObjectStateStopped;
  s.ActualState = ActualObjectStateFailed;
  // DecodeJsonInto fills an existing record, so a null key and an absent key both keep the prior
  // values.
  ASSERT_TRUE(codec::DecodeJsonInto(R"({"target_state":null})", s));
  EXPECT_EQ(s.TargetState, TargetObjectStateStopped);  // null leaves the state
  EXPECT_EQ(s.ActualState, ActualObjectStateFailed);   // absent too
}

TEST(StatesTest, MissingStatesStayUnknownAndAreWrittenAsNames) {
  auto read = codec::DecodeJson<Stateful>(R"({"id":"c1"})");
  ASSERT_TRUE(read.has_value());
  // States are always written as names, Unknown as "UNKNOWN", and a bare state encodes as a quoted
  // string.
  EXPECT_EQ(codec::EncodeJson(*read).value(), R"({"id":"c1","target_state":"UNKNOWN","actual_state":"UNKNOWN"})");
  EXPECT_EQ(codec::EncodeYaml(*read).value(), "id: c1\ntarget_state: UNKNOWN\nactual_state: UNKNOWN\n");
  EXPECT_EQ(codec::EncodeJson(ActualObjectStateStarting).value(), R"("STARTING")");
}

TEST(StatesTest, YamlReadsAnyScalarAsAStateText) {
  // The scalar 5 is read as the text "5", matches no name and becomes Unknown without error,
  // unlike a JSON number. Null keeps the old value, and only a sequence fails, with its line
  // number in the message.
  auto read = codec::DecodeYaml<Stateful>("target_state: STOPPED\nactual_state: 5\n");
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->TargetState, TargetObjectStateStopped);
  EXPECT_EQ(read->ActualState, ActualObjectStateUnknown);

  Stateful s;
  s.ActualState = ActualObjectStateRunning;
  ASSERT_TRUE(codec::DecodeYamlInto("actual_state: null\n", s));
  EXPECT_EQ(s.ActualState, ActualObjectStateRunning);

  auto bad = codec::DecodeYaml<Stateful>("id: x\nactual_state: [RUNNING]\n");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(),
            "yaml: unmarshal errors:\n  line 2: cannot unmarshal !!seq into v1alpha2.ActualObjectState");
}

}  // namespace
}  // namespace velquarin::service::v1alpha2
