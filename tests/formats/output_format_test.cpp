/*
 * Tests JSONFormat and YAMLFormat on a codec record: SampleResource fills one Resource with every
 * kind of field, and kResourceJson and kResourceYaml hold the exact text each format must write
 * for it. Other tests cover one document per record, the YAML format's count per instance that
 * puts "---" before every document after the first, errors from encoding and from writing, the
 * escaping of DEL and C1 controls with a decode and re-encode round trip, and the typed access of
 * AnyRecord.
 */
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/codec/codec.hpp"
#include "formats/json.hpp"
#include "formats/yaml.hpp"
#include "sdk/service/v1alpha2/schema/schema.hpp"
#include "sdk/service/v1alpha2/states.hpp"
#include "support/device_nodes.hpp"

namespace velquarin::formats {
namespace {

namespace v1alpha2 = service::v1alpha2;
namespace schema = service::v1alpha2::schema;

// A resource as the services return them: texts, an absent list, a map, a
// typed schema, a state, a float, a time in its zone and a generic value.
struct Resource {
  std::string Name;
  std::string Sql;
  // Left empty in the sample: JSON writes null and YAML writes [] for it.
  codec::List<std::string> Tags;
  codec::Map<std::string> Properties;
  std::optional<schema::SchemaV2> SchemaV2;
  // The state is written as its name, such as "RUNNING".
  v1alpha2::ActualObjectState ActualState = v1alpha2::ActualObjectStateUnknown;
  double Ratio = 0;
  core::Time UpdateTime;
  codec::Json Extra;

  // Top-level keys come out in this field order in both formats, while map keys, as in properties
  // and extra, come out sorted.
  static constexpr auto Codec() {
    return codec::Record("test.Resource", codec::Field("name", &Resource::Name), codec::Field("sql", &Resource::Sql),
                         codec::Field("tags", &Resource::Tags), codec::Field("properties", &Resource::Properties),
                         codec::Field("schema_v2", &Resource::SchemaV2).OmitEmpty(),
                         codec::Field("actual_state", &Resource::ActualState), codec::Field("ratio", &Resource::Ratio),
                         codec::Field("update_time", &Resource::UpdateTime), codec::Field("extra", &Resource::Extra));
  }
};

Resource SampleResource() {
  Resource r;
  r.Name = "orders & returns";
  r.Sql = "SELECT * FROM t WHERE a < 1 AND b > 2";
  // Given unsorted and with a non-ASCII key: the output sorts keys by bytes, so "ü" comes after
  // "a" and "b".
  r.Properties = {{"ü", "straße"}, {"b", "2"}, {"a", "<1>"}};
  // Constraints is nullopt and does not appear in either output; each field is written with a
  // "kind" that tells physical from computed.
  r.SchemaV2 = schema::SchemaV2{
      .Fields = {schema::PhysicalField{.Name = "id", .Type = "INT"},
                 schema::ComputedField{.Name = "flag", .Expression = "a > 1 & b < 2"}},
      .Constraints = std::nullopt,
      .Watermarks = {{.Name = "ts", .Expression = "ts > 0"}},
  };
  r.ActualState = v1alpha2::ActualObjectStateRunning;
  // One million is written as 1000000 in JSON but as 1e+06 in YAML.
  r.Ratio = 1e6;
  // Seconds, nanoseconds and a zone offset in seconds: 1709281230 is 2024-03-01T08:20:30Z, shifted
  // +2h to 10:20:30, and the 500000000 ns are written as ".5" with trailing zeros dropped.
  r.UpdateTime = core::Time::FromUnix(1709281230, 500000000, 2 * 3600);
  // 9007199254740993 is 2^53+1, which a double cannot hold, and the other is the largest 64-bit
  // unsigned value; both must come out digit for digit.
  r.Extra = codec::Json::parse(R"({"max": 18446744073709551615, "big": 9007199254740993, "half": 0.5})");
  return r;
}

constexpr std::string_view kResourceJson = R"({
    "name": "orders & returns",
    "sql": "SELECT * FROM t WHERE a < 1 AND b > 2",
    "tags": null,
    "properties": {
        "a": "<1>",
        "b": "2",
        "ü": "straße"
    },
    "schema_v2": {
        "fields": [
            {
                "kind": "physical",
                "name": "id",
                "type": "INT"
            },
            {
                "kind": "computed",
                "name": "flag",
                "expression": "a \u003e 1 \u0026 b \u003c 2"
            }
        ],
        "watermarks": [
            {
                "name": "ts",
                "expression": "ts > 0"
            }
        ]
    },
    "actual_state": "RUNNING",
    "ratio": 1000000,
    "update_time": "2024-03-01T10:20:30.5+02:00",
    "extra": {
        "big": 9007199254740993,
        "half": 0.5,
        "max": 18446744073709551615
    }
}
)";

TEST(JSONFormat, WritesTheRecordIndentedWithoutHtmlEscapesOutsideSchemaFields) {
  std::ostringstream out;
  JSONFormat format;
  ASSERT_TRUE(format.Format(out, SampleResource()));
  EXPECT_EQ(out.str(), kResourceJson);
}

// Each Format call writes one complete document with its own newline; an empty object is written
// as {} and a bare state as a quoted string.
TEST(JSONFormat, WritesOneDocumentPerRecordNeverAnArray) {
  std::ostringstream out;
  JSONFormat format;
  for (const char* name : {"a", "b"}) {
    v1alpha2::ActualObjectState state = v1alpha2::ActualObjectStateFailed;
    ASSERT_TRUE(format.Format(out, codec::Json{{"name", name}, {"empty", codec::Json::object()}}));
    ASSERT_TRUE(format.Format(out, state));
  }
  EXPECT_EQ(out.str(),
            "{\n    \"empty\": {},\n    \"name\": \"a\"\n}\n\"FAILED\"\n"
            "{\n    \"empty\": {},\n    \"name\": \"b\"\n}\n\"FAILED\"\n");
}

// NaN cannot be encoded, and the empty output shows that the whole record is encoded before
// anything is written.
TEST(JSONFormat, EncodingErrorIsReturnedAndNothingIsWritten) {
  std::ostringstream out;
  JSONFormat format;
  Resource r = SampleResource();
  r.Ratio = std::numeric_limits<double>::quiet_NaN();
  auto status = format.Format(out, r);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "json: unsupported value: NaN");
  EXPECT_EQ(out.str(), "");
}

// In YAML "2" is quoted because it would otherwise read as a number, "<1>" stays plain, and the
// keys inside schema fields are sorted, unlike in the JSON form.
constexpr std::string_view kResourceYaml = R"(name: orders & returns
sql: SELECT * FROM t WHERE a < 1 AND b > 2
tags: []
properties:
    a: <1>
    b: "2"
    ü: straße
schema_v2:
    fields:
        - kind: physical
          name: id
          type: INT
        - expression: a > 1 & b < 2
          kind: computed
          name: flag
    watermarks:
        - expression: ts > 0
          name: ts
actual_state: RUNNING
ratio: 1e+06
update_time: 2024-03-01T10:20:30.5+02:00
extra:
    big: 9007199254740993
    half: 0.5
    max: 18446744073709551615
)";

TEST(YAMLFormat, WritesTheRecordAsOneBlockDocument) {
  std::ostringstream out;
  YAMLFormat format;
  ASSERT_TRUE(format.Format(out, SampleResource()));
  EXPECT_EQ(out.str(), kResourceYaml);
}

// The separator depends only on how many documents this instance has formatted before, not on the
// stream.
TEST(YAMLFormat, SeparatesEveryDocumentAfterTheFirst) {
  YAMLFormat format;
  std::ostringstream out;
  ASSERT_TRUE(format.Format(out, codec::Json{{"id", 1}}));
  EXPECT_EQ(out.str(), "id: 1\n");
  ASSERT_TRUE(format.Format(out, codec::Json{{"id", 2}}));
  ASSERT_TRUE(format.Format(out, codec::Json{{"id", 3}}));
  EXPECT_EQ(out.str(), "id: 1\n---\nid: 2\n---\nid: 3\n");

  // The count belongs to the instance, whatever writer it is given.
  std::ostringstream other;
  ASSERT_TRUE(format.Format(other, codec::Json{{"id", 4}}));
  EXPECT_EQ(other.str(), "---\nid: 4\n");
  std::ostringstream fresh;
  ASSERT_TRUE(YAMLFormat().Format(fresh, codec::Json{{"id", 5}}));
  EXPECT_EQ(fresh.str(), "id: 5\n");
}

// A record whose YAML form cannot be produced.
struct Unwritable {
  static constexpr auto Codec() { return codec::Record("test.Unwritable"); }
};
// This overload is what YAMLFormat uses to encode Unwritable, so formatting it fails with this
// message.
core::Result<codec::Json> MarshalYAML(const Unwritable&) { return core::Fail("cannot write this"); }

// The failed document still advances the count, so the next successful one is preceded by "---".
TEST(YAMLFormat, DocumentThatFailsToEncodeStillCounts) {
  YAMLFormat format;
  std::ostringstream out;
  auto failed = format.Format(out, Unwritable{});
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message().find("cannot write this"), std::string::npos) << failed.error().message();
  EXPECT_EQ(out.str(), "");
  ASSERT_TRUE(format.Format(out, codec::Json{{"id", 1}}));
  EXPECT_EQ(out.str(), "---\nid: 1\n");
}

// DEL and the C1 controls, which terminals act on, go out as escapes in both
// formats, also inside schema fields, and read back as the same texts.
TEST(OutputFormats, ControlsInTextsAreEscapesThatReadBack) {
  const std::string del = "\x7f", csi = "\xc2\x9b", next_line = "\xc2\x85";
  Resource r = SampleResource();
  r.Name = "x" + csi + "2J" + del;
  r.Properties = {{"k" + next_line, "v" + del}};
  r.SchemaV2->Fields = {schema::ComputedField{.Name = "c" + del, .Expression = "a" + csi}};
  r.Extra = codec::Json{{"e" + csi, "\xc2\x80"}};
  // True for DEL or for 0xC2 followed by a byte from 0x80 to 0x9F, which is the UTF-8 form of
  // U+0080 to U+009F.
  const auto raw_controls = [](const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte == 0x7f || (byte == 0xc2 && i + 1 < text.size() && (text[i + 1] & 0xe0) == 0x80)) return true;
    }
    return false;
  };

  std::ostringstream json, yaml;
  ASSERT_TRUE(JSONFormat().Format(json, r));
  ASSERT_TRUE(YAMLFormat().Format(yaml, r));
  EXPECT_FALSE(raw_controls(json.str())) << json.str();
  EXPECT_FALSE(raw_controls(yaml.str())) << yaml.str();
  EXPECT_NE(json.str().find(R"("name": "x\u009b2J\u007f")"), std::string::npos) << json.str();
  EXPECT_NE(json.str().find(R"("expression": "a\u009b")"), std::string::npos) << json.str();
  // YAML writes the same escapes with uppercase hex digits.
  EXPECT_NE(yaml.str().find(R"(name: "x\u009B2J\u007F")"), std::string::npos) << yaml.str();

  // Read back and written again, each gives the same document.
  const auto from_json = codec::DecodeJson<Resource>(json.str());
  const auto from_yaml = codec::DecodeYaml<Resource>(yaml.str());
  ASSERT_TRUE(from_json.has_value()) << from_json.error().message();
  ASSERT_TRUE(from_yaml.has_value()) << from_yaml.error().message();
  EXPECT_EQ(from_json->Name, r.Name);
  EXPECT_EQ(from_yaml->Name, r.Name);
  std::ostringstream json_again, yaml_again;
  ASSERT_TRUE(JSONFormat().Format(json_again, *from_json));
  ASSERT_TRUE(YAMLFormat().Format(yaml_again, *from_yaml));
  EXPECT_EQ(json_again.str(), json.str());
  EXPECT_EQ(yaml_again.str(), yaml.str());
}

// Writes to the private device node that reports a full disk; the test is skipped where that node
// cannot be had.
TEST(OutputFormats, WriteFailureIsReturned) {
  const auto& nodes = testing::PrivateDeviceNodes();
  if (!nodes) GTEST_SKIP() << nodes.error();
  JSONFormat json;
  YAMLFormat yaml;
  // yaml appears twice so that the second call, whose count has already moved on, must fail with
  // the same message.
  for (OutputFormat* format : std::initializer_list<OutputFormat*>{&json, &yaml, &yaml}) {
    std::ofstream full(nodes->full);
    auto status = format->Format(full, SampleResource());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "write output: no space left on device");
  }
}

// As gives back the address of the object the record was built from, and null for any other type.
TEST(AnyRecord, GivesTheRecordBackOnlyAsItsOwnType) {
  const Resource resource = SampleResource();
  const AnyRecord record(resource);
  EXPECT_EQ(record.As<Resource>(), &resource);
  EXPECT_EQ(record.As<codec::Json>(), nullptr);
  EXPECT_EQ(record.As<v1alpha2::ActualObjectState>(), nullptr);
}

}  // namespace
}  // namespace velquarin::formats
