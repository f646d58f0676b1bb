/*
 * Tests SchemaV2: a list of fields of three kinds (physical, computed, metadata) tagged by "kind",
 * plus optional primary-key constraints and watermarks. Encoding writes kind first and escapes
 * HTML characters inside field objects even when escaping is off; YAML is produced through the
 * JSON form with keys sorted. UnmarshalJSON appends fields to those already held and replaces
 * constraints and watermarks. On failure it keeps the fields decoded before the failing one, and
 * every error text is fixed per case. Holder embeds a schema in a record so the same behaviour is
 * checked there, and the last test checks the validators that choose between a flat schema and
 * SchemaV2.
 */
#include "sdk/service/v1alpha2/schema/schema.hpp"

#include <gtest/gtest.h>

#include "core/codec/codec.hpp"

namespace velquarin::service::v1alpha2::schema {
namespace {

// One field of each kind, plus a metadata field with an empty key to show that key left out on
// encoding; the computed expression holds > and && to show the escaping.
SchemaV2 AllKinds() {
  SchemaV2 s;
  s.Fields = {PhysicalField{"id", "BIGINT"}, ComputedField{"big", "id > 10 && id < 20"},
              MetadataField{"ts", "TIMESTAMP(3)", "kafka-ts"}, MetadataField{"part", "INT", ""}};
  s.Constraints = schema::Constraints{{"id"}};
  s.Watermarks = {{"ts", "ts - INTERVAL '5' SECOND > 0"}};
  return s;
}

// A resource record that carries a schema, as connections and streams do.
struct Holder {
  std::string Name;
  std::optional<schema::SchemaV2> SchemaV2;  // qualified: the member takes the type's name

  // schema_v2 is left out when it is nullopt, as the last check of
  // ReadsBackInsideARecordFromJsonAndYaml shows.
  static constexpr auto Codec() {
    return codec::Record("test.Holder", codec::Field("name", &Holder::Name),
                         codec::Field("schema_v2", &Holder::SchemaV2).OmitEmpty());
  }
};

// Unset constraints and watermarks write no keys, while an empty schema still writes
// "fields":null.
TEST(SchemaV2Test, SinglePhysicalFieldEncodesAsFieldsOnly) {
  SchemaV2 s;
  s.Fields = {PhysicalField{"a", "INT"}};
  EXPECT_EQ(codec::EncodeJson(s).value(), R"({"fields":[{"kind":"physical","name":"a","type":"INT"}]})");
  EXPECT_EQ(codec::EncodeJson(SchemaV2{}).value(), R"({"fields":null})");
}

TEST(SchemaV2Test, FieldObjectsKeepTheirEscapesInsideUnescapedOutput) {
  const std::string json = codec::EncodeJson(AllKinds(), {.indent = 4, .escape_html = false}).value();
  EXPECT_EQ(json,
            "{\n"
            "    \"fields\": [\n"
            "        {\n"
            "            \"kind\": \"physical\",\n"
            "            \"name\": \"id\",\n"
            "            \"type\": \"BIGINT\"\n"
            "        },\n"
            "        {\n"
            "            \"kind\": \"computed\",\n"
            "            \"name\": \"big\",\n"
            "            \"expression\": \"id \\u003e 10 \\u0026\\u0026 id \\u003c 20\"\n"
            "        },\n"
            "        {\n"
            "            \"kind\": \"metadata\",\n"
            "            \"name\": \"ts\",\n"
            "            \"type\": \"TIMESTAMP(3)\",\n"
            "            \"key\": \"kafka-ts\"\n"
            "        },\n"
            "        {\n"
            "            \"kind\": \"metadata\",\n"
            "            \"name\": \"part\",\n"
            "            \"type\": \"INT\"\n"
            "        }\n"
            "    ],\n"
            "    \"constraints\": {\n"
            "        \"primary_key\": [\n"
            "            \"id\"\n"
            "        ]\n"
            "    },\n"
            "    \"watermarks\": [\n"
            "        {\n"
            "            \"name\": \"ts\",\n"
            "            \"expression\": \"ts - INTERVAL '5' SECOND > 0\"\n"
            "        }\n"
            "    ]\n"
            "}");
  // A lone ComputedField escapes the same way, so the escaping belongs to the field's own
  // encoding.
  EXPECT_EQ(codec::EncodeJson(ComputedField{"c", "a>b"}, {.indent = 0, .escape_html = false}).value(),
            R"({"kind":"computed","name":"c","expression":"a\u003eb"})");
}

// Keys are sorted at every level and texts appear unescaped, and the YAML decodes back to an equal
// schema.
TEST(SchemaV2Test, YamlGoesThroughTheJsonFormWithKeysAscending) {
  const std::string yaml = codec::EncodeYaml(AllKinds()).value();
  EXPECT_EQ(yaml,
            "constraints:\n"
            "    primary_key:\n"
            "        - id\n"
            "fields:\n"
            "    - kind: physical\n"
            "      name: id\n"
            "      type: BIGINT\n"
            "    - expression: id > 10 && id < 20\n"
            "      kind: computed\n"
            "      name: big\n"
            "    - key: kafka-ts\n"
            "      kind: metadata\n"
            "      name: ts\n"
            "      type: TIMESTAMP(3)\n"
            "    - kind: metadata\n"
            "      name: part\n"
            "      type: INT\n"
            "watermarks:\n"
            "    - expression: ts - INTERVAL '5' SECOND > 0\n"
            "      name: ts\n");
  auto back = codec::DecodeYaml<SchemaV2>(yaml);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, AllKinds());
  EXPECT_EQ(codec::EncodeYaml(SchemaV2{}).value(), "fields: null\n");
}

TEST(SchemaV2Test, ReadsBackInsideARecordFromJsonAndYaml) {
  Holder h{"s", AllKinds()};
  const std::string json = codec::EncodeJson(h).value();
  auto back = codec::DecodeJson<Holder>(json);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  ASSERT_TRUE(back->SchemaV2.has_value());
  EXPECT_EQ(*back->SchemaV2, AllKinds());
  auto from_yaml = codec::DecodeYaml<Holder>(codec::EncodeYaml(h).value());
  ASSERT_TRUE(from_yaml.has_value()) << from_yaml.error().message();
  EXPECT_EQ(from_yaml->SchemaV2, h.SchemaV2);
  EXPECT_EQ(codec::EncodeJson(Holder{"n", std::nullopt}).value(), R"({"name":"n"})");
}

// Missing kind and a null entry give the same message. Kind matching is case-sensitive, so
// "Physical" is refused, and an empty list succeeds. The name and kind shown are those the
// discriminator had read before failing.
TEST(SchemaV2Test, DecodeErrorsNameTheFieldAndWhatIsWrong) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"fields":[{"kind":"physical","name":"a","type":5}]})",
       "json: cannot unmarshal number into Go struct field PhysicalField.type of type schema.Type"},
      {R"({"fields":[{"name":"x","kind":"Physical"}]})", "unrecognized kind for field: [Physical]"},
      {R"({"fields":[{"name":"x","type":"INT"}]})", "error parsing field 0 (name=[x]): kind not specified"},
      {R"({"fields":[{"kind":"computed","name":"c","expression":"1"},null]})",
       "error parsing field 1 (name=[]): kind not specified"},
      {R"({"fields":[{"kind":7,"name":"n"}]})",
       "error parsing field 0 (name=[n] kind=[]): json: cannot unmarshal number into Go struct field "
       "fieldDiscriminator.kind of type schema.Kind"},
      {R"({"fields":["physical"]})",
       "error parsing field 0 (name=[] kind=[]): json: cannot unmarshal string into Go value of type "
       "schema.fieldDiscriminator"},
      {R"({"fields":{}})",
       "json: cannot unmarshal object into Go struct field jsonUnmarshalIR.fields of type []json.RawMessage"},
      {R"({"fields":[]})", ""},
      {R"({"fields":[)", "unexpected end of JSON input"},
  };
  for (const auto& [text, want] : cases) {
    SchemaV2 s;
    const auto status = s.UnmarshalJSON(text);
    // An empty expected text means the decode must succeed.
    if (want.empty()) {
      EXPECT_TRUE(status.has_value()) << text;
      continue;
    }
    ASSERT_FALSE(status.has_value()) << text;
    EXPECT_EQ(status.error().message(), want) << text;
  }
}

// An empty field list keeps the 4 existing fields, while absent constraints and watermarks are
// cleared. The second decode appends a fifth field and ignores the unknown key. Its watermarks are
// present but empty, which encoding still leaves out.
TEST(SchemaV2Test, DecodingAppendsFieldsAndReplacesTheRest) {
  SchemaV2 s = AllKinds();
  ASSERT_TRUE(s.UnmarshalJSON(R"({"fields":[]})"));
  EXPECT_EQ(s.Fields.size(), 4u);
  EXPECT_FALSE(s.Constraints.has_value());
  EXPECT_FALSE(s.Watermarks.present());

  ASSERT_TRUE(s.UnmarshalJSON(R"({"fields":[{"kind":"physical","name":"extra","type":"STRING","unknown":1}],)"
                              R"("watermarks":[]})"));
  ASSERT_EQ(s.Fields.size(), 5u);
  EXPECT_EQ(std::get<PhysicalField>(s.Fields.back()), (PhysicalField{"extra", "STRING"}));
  EXPECT_TRUE(s.Watermarks.present());  // present and empty, unlike absent
  EXPECT_TRUE(s.Watermarks.empty());
  EXPECT_EQ(codec::EncodeJson(s).value().find("watermarks"), std::string::npos);

  // A failing field keeps what came before it.
  SchemaV2 partial;
  // The second field fails with an unknown kind after the first was appended. The constraints
  // given after the fields are still set, so schema-level keys are applied before fields are
  // parsed.
  ASSERT_FALSE(partial.UnmarshalJSON(R"({"fields":[{"kind":"computed","name":"c"},{"kind":"?"}],"constraints":{}})"));
  EXPECT_EQ(partial.Fields.size(), 1u);
  EXPECT_TRUE(partial.Constraints.has_value());
}

// What a document makes of a schema that already holds a field and a primary
// key: the outcome and the schema left behind, also on failure.
struct DecodeCase {
  std::string name;
  std::string_view text;
  std::string_view error;  // empty: no error
  std::string after;       // the schema as JSON

  // Lets gtest print a case by its name in failure output.
  friend void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }
};

class SchemaV2DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// Each case starts from a schema holding field "pre" and primary key "pre". It checks the error
// and the schema left behind, then decodes the same text inside a Holder and expects the same
// error.
TEST_P(SchemaV2DecodeTest, DecodesOrFailsLeavingTheSchemaTheCaseShows) {
  const DecodeCase& c = GetParam();
  SchemaV2 s;
  s.Fields = {PhysicalField{"pre", "INT"}};
  s.Constraints = schema::Constraints{{"pre"}};
  const auto status = s.UnmarshalJSON(c.text);
  EXPECT_EQ(status ? "" : status.error().message(), c.error);
  EXPECT_EQ(codec::EncodeJson(s).value(), c.after);

  // Inside a record, read straight from the text, the same.
  auto held = codec::DecodeJson<Holder>(R"({"name":"h","schema_v2":)" + std::string(c.text) + "}");
  EXPECT_EQ(held ? "" : held.error().message(), c.error);
}

constexpr std::string_view kPre = R"({"kind":"physical","name":"pre","type":"INT"})";

// With no rest, the expected JSON has no constraints key, because a document without constraints
// clears them.
std::string After(std::string_view fields, std::string_view rest = "") {
  return R"({"fields":[)" + std::string(kPre) + std::string(fields) + "]" + std::string(rest) + "}";
}

// Keys match in any case, and the last duplicate wins, so in KindTwice the field becomes physical
// and its key "k" is dropped. Keys the chosen kind does not read are ignored even when mistyped. A
// schema-level type error, as in SchemaErrorBeforeFieldErrorsLeavesTheSchema, leaves even the
// "pre" constraint in place, unlike every other case.
INSTANTIATE_TEST_SUITE_P(
    Documents, SchemaV2DecodeTest,
    ::testing::Values(
        DecodeCase{"KindAfterOtherKeys", R"({"fields":[{"type":"INT","name":"a","kind":"physical"}]})", "",
                   After(R"(,{"kind":"physical","name":"a","type":"INT"})")},
        DecodeCase{
            "KeysInOtherCase",
            R"({"FIELDS":[{"KIND":"metadata","Name":"ts","TYPE":"T","Key":"k"}],"Constraints":{"primary_key":["ts"]}})",
            "",
            After(R"(,{"kind":"metadata","name":"ts","type":"T","key":"k"})",
                  R"(,"constraints":{"primary_key":["ts"]})")},
        DecodeCase{"EscapesInTexts", R"({"fields":[{"kind":"physical","name":"caf\u00e9","type":"A\"B"}]})", "",
                   After(R"(,{"kind":"physical","name":"café","type":"A\"B"})")},
        DecodeCase{"NullLists", R"({"fields":null,"constraints":null,"watermarks":null})", "", After("")},
        DecodeCase{"NullEntryKeepsTheFieldsBefore",
                   R"({"fields":[{"kind":"computed","name":"c","expression":"1"},null]})",
                   "error parsing field 1 (name=[]): kind not specified",
                   After(R"(,{"kind":"computed","name":"c","expression":"1"})")},
        DecodeCase{"NullKind", R"({"fields":[{"kind":null,"name":"n"}]})",
                   "error parsing field 0 (name=[n]): kind not specified", After("")},
        DecodeCase{
            "UnknownKindAfterAGoodField",
            R"({"fields":[{"kind":"computed","name":"c","expression":"1"},{"kind":"virtual","name":"v"}],"constraints":{"primary_key":["c"]}})",
            "unrecognized kind for field: [virtual]",
            After(R"(,{"kind":"computed","name":"c","expression":"1"})", R"(,"constraints":{"primary_key":["c"]})")},
        DecodeCase{
            "TypeMismatchInsideAField",
            R"({"fields":[{"kind":"physical","name":"a","type":"INT"},{"kind":"metadata","name":"m","type":"T","key":5}]})",
            "json: cannot unmarshal number into Go struct field MetadataField.key of type string",
            After(R"(,{"kind":"physical","name":"a","type":"INT"})")},
        DecodeCase{"MismatchInAKeyTheKindDoesNotRead",
                   R"({"fields":[{"kind":"computed","name":"c","expression":"e","type":5,"key":[]}]})", "",
                   After(R"(,{"kind":"computed","name":"c","expression":"e"})")},
        DecodeCase{
            "DiscriminatorErrorBeforeAnEarlierFieldError", R"({"fields":[{"type":5,"name":6,"kind":"physical"}]})",
            "error parsing field 0 (name=[] kind=[physical]): json: cannot unmarshal number into Go struct field "
            "fieldDiscriminator.name of type string",
            After("")},
        DecodeCase{
            "SchemaErrorBeforeFieldErrorsLeavesTheSchema",
            R"({"fields":[{"kind":"?"}],"constraints":{"primary_key":5}})",
            "json: cannot unmarshal number into Go struct field Constraints.constraints.primary_key of type "
            "[]string",
            R"({"fields":[{"kind":"physical","name":"pre","type":"INT"}],"constraints":{"primary_key":["pre"]}})"},
        DecodeCase{"KeyTwiceInAField", R"({"fields":[{"kind":"physical","name":"a","name":"b","type":"T"}]})", "",
                   After(R"(,{"kind":"physical","name":"b","type":"T"})")},
        DecodeCase{"KeyTwiceInOtherCase", R"({"fields":[{"kind":"physical","Name":"a","name":"b","type":"T"}]})", "",
                   After(R"(,{"kind":"physical","name":"b","type":"T"})")},
        DecodeCase{"KindTwice", R"({"fields":[{"kind":"metadata","name":"m","type":"T","key":"k","kind":"physical"}]})",
                   "", After(R"(,{"kind":"physical","name":"m","type":"T"})")},
        DecodeCase{
            "KeyTwiceWithAMismatchOnlyInTheFirst", R"({"fields":[{"kind":5,"name":7,"kind":"physical"}]})",
            "error parsing field 0 (name=[] kind=[physical]): json: cannot unmarshal number into Go struct field "
            "fieldDiscriminator.name of type string",
            After("")},
        DecodeCase{
            "FieldsTwice",
            R"({"fields":[{"kind":"physical","name":"a","type":"T"}],"fields":[{"kind":"computed","name":"c","expression":"e"}]})",
            "", After(R"(,{"kind":"computed","name":"c","expression":"e"})")}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// YAML scalars keep their types when converted for the JSON decode: unquoted 5 is a number and
// true is a bool. .nan has no JSON form, and a non-string map key cannot be converted. A quoted
// "5" stays a string.
TEST(SchemaV2Test, YamlScalarsKeepTheirTypesOnTheWayToJson) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"fields:\n  - kind: physical\n    name: a\n    type: 5\n",
       "json: cannot unmarshal number into Go struct field PhysicalField.type of type schema.Type"},
      {"fields:\n  - kind: metadata\n    name: true\n    type: INT\n",
       "error parsing field 0 (name=[] kind=[metadata]): json: cannot unmarshal bool into Go struct field "
       "fieldDiscriminator.name of type string"},
      {"fields:\n  - {kind: computed, name: c, expression: .nan}\n", "json: unsupported value: NaN"},
      {"fields:\n  - {1: x}\n", "json: unsupported type: map[interface {}]interface {}"},
  };
  for (const auto& [text, want] : cases) {
    auto result = codec::DecodeYaml<SchemaV2>(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().message(), want) << text;
  }
  auto quoted = codec::DecodeYaml<SchemaV2>("fields:\n  - kind: physical\n    name: a\n    type: \"5\"\n");
  ASSERT_TRUE(quoted.has_value());
  EXPECT_EQ(std::get<PhysicalField>(quoted->Fields[0]).Type, "5");
}

// An empty SchemaV2 still counts as provided. With neither form, at-most succeeds with an empty
// version while exactly fails. Either form alone gives its version, and both forms together fail
// in both validators.
TEST(SchemaV2Test, ValidatorsAllowOneSchemaFormOnly) {
  const codec::List<std::optional<FlatField>> flat = {{"a", "INT"}};
  const std::optional<SchemaV2> empty_v2 = SchemaV2{};
  struct Case {
    codec::List<std::optional<FlatField>> flat;
    std::optional<SchemaV2> v2;
    std::string at_most;  // version or error text
    std::string exactly;
  };
  const Case cases[] = {
      {{}, std::nullopt, "", "One of Schema or SchemaV2 must be provided."},
      {{}, empty_v2, "v2", "v2"},
      {flat, std::nullopt, "v1alpha2", "v1alpha2"},
      {flat, empty_v2, "Only one of Schema or SchemaV2 may be provided.",
       "Only one of Schema or SchemaV2 may be provided."},
  };
  for (const auto& c : cases) {
    // Turns a result into its version or its error message so both outcomes compare as text.
    const auto text = [](const core::Result<Version>& r) { return r ? *r : r.error().message(); };
    EXPECT_EQ(text(ValidateAtMostOneSchemaProvided(c.flat, c.v2)), c.at_most);
    EXPECT_EQ(text(ValidateExactlyOneSchemaProvided(c.flat, c.v2)), c.exactly);
  }
}

}  // namespace
}  // namespace velquarin::service::v1alpha2::schema
