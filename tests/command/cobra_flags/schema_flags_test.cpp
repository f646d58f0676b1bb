/*
 * Checks the five schema flags, `--field`, `--field-computed`, `--field-metadata`, `--watermark`
 * and `--primary-key`, all writing into one optional `SchemaV2` inside a create request. The
 * `--file` flag from `AcceptNewResource` writes into that same request. `Tree` wires a `create`
 * command over an in-memory file system holding `schema.yaml`. The table tests trace how each
 * value is split and merged in command-line order, the error table checks the messages that stop
 * parsing before `RunE`, and the last test checks the help lines.
 */
#include "command/cobra_flags/schema_flags.hpp"

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/case_name.hpp"

#include "cli/command.hpp"
#include "command/cobra_flags/resource_file.hpp"
#include "core/codec/codec.hpp"
#include "support/memory_fs.hpp"

namespace velquarin::service::v1alpha2::schema {

// Failures show the schema as JSON.
void PrintTo(const SchemaV2& schema, std::ostream* os) {
  // Encoding can fail; in that case the error message is printed instead of the JSON.
  auto json = codec::EncodeJson(schema);
  *os << (json ? *json : json.error().message());
}

}  // namespace velquarin::service::v1alpha2::schema

namespace velquarin::command::cobra_flags {
namespace {

using cli::Command;
using service::v1alpha2::schema::ComputedField;
using service::v1alpha2::schema::Constraints;
using service::v1alpha2::schema::MetadataField;
using service::v1alpha2::schema::PhysicalField;
using service::v1alpha2::schema::SchemaV2;
using service::v1alpha2::schema::Watermark;
using Watermarks = codec::List<std::optional<Watermark>>;

// `Schema` stays `std::nullopt` until a schema flag or a file sets it, which is what the empty
// command line expects. The `schema_v2` key is the one `schema.yaml` uses.
struct CreateRequest {
  std::string Name;
  std::optional<SchemaV2> Schema;

  static constexpr auto Codec() {
    return codec::Record("test.CreateRequest", codec::Field("name", &CreateRequest::Name),
                         codec::Field("schema_v2", &CreateRequest::Schema).OmitEmpty());
  }
};

// create with the five schema flags and --file over one request.
struct Tree {
  std::shared_ptr<velquarin::testing::MemoryFs> fs = std::make_shared<velquarin::testing::MemoryFs>();
  Command create{"create"};
  CreateRequest request;
  std::ostringstream out, err;

  Tree() {
    // Holds one physical field, `f` of type `INT`, used to show the file and the flags meeting in
    // order.
    fs->Write("schema.yaml", "schema_v2:\n  fields:\n    - kind: physical\n      name: f\n      type: INT\n");
    create.SetOut(out);
    create.SetErr(err);
    // Adds `--file`, which decodes into `request`, the same object the schema flags below write
    // into.
    AcceptNewResource(create, fs, request);
    // All five flags share `request.Schema`, so fields from `--field`, `--field-computed` and
    // `--field-metadata` append to one list in command-line order.
    create.Flags().AddFlag(NewPhysicalFieldFlag(request.Schema));
    create.Flags().AddFlag(NewComputedFieldFlag(request.Schema));
    create.Flags().AddFlag(NewMetadataFieldFlag(request.Schema));
    create.Flags().AddFlag(NewWatermarkFlag(request.Schema));
    create.Flags().AddFlag(NewPrimaryKeyFlag(request.Schema));
    create.RunE = [](Command&, const std::vector<std::string>&) { return core::Ok(); };
  }
};

struct SchemaCase {
  std::vector<std::string> line;
  std::optional<SchemaV2> schema;
};

void PrintTo(const SchemaCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class SchemaFlagsTest : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(SchemaFlagsTest, BuildsTheSchemaInCommandLineOrder) {
  const SchemaCase& c = GetParam();
  Tree tree;
  auto result = tree.create.Execute(c.line);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(tree.request.Schema, c.schema);
}

// These helpers build expected values; every field they leave out keeps its default, so a case
// compares only what its flags set.
PhysicalField Physical(std::string name, std::string type) {
  return {.Name = std::move(name), .Type = std::move(type)};
}
ComputedField Computed(std::string name, std::string expression) {
  return {.Name = std::move(name), .Expression = std::move(expression)};
}
MetadataField Metadata(std::string name, std::string type, std::string key) {
  return {.Name = std::move(name), .Type = std::move(type), .Key = std::move(key)};
}
SchemaV2 WithFields(std::vector<service::v1alpha2::schema::FieldV2> fields) {
  return SchemaV2{.Fields = std::move(fields)};
}
SchemaV2 WithPrimaryKey(std::vector<std::string> key) {
  return SchemaV2{.Constraints = Constraints{.PrimaryKey = std::move(key)}};
}
SchemaV2 WithWatermarks(Watermarks watermarks) { return SchemaV2{.Watermarks = std::move(watermarks)}; }

// Worked splits: `a=b=c` splits at the first `=` into name `a` and type `b=c`, and `=` yields an
// empty name and type. A metadata value without `@key` uses the name as key. `h=MAP@x@headers`
// splits at the last `@`. An empty `--watermark` gives an empty list, not `std::nullopt`, and
// clears earlier entries. `--primary-key` reads CSV, appends across occurrences, resets on an
// empty value and keeps spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, SchemaFlagsTest,
    ::testing::Values(
        SchemaCase{{}, std::nullopt},
        SchemaCase{{"--field", "id = BIGINT NOT NULL"}, WithFields({Physical("id", "BIGINT NOT NULL")})},
        SchemaCase{{"--field", "a=b=c"}, WithFields({Physical("a", "b=c")})},
        SchemaCase{{"--field", "="}, WithFields({Physical("", "")})},
        // Unicode white space is trimmed too.
        SchemaCase{{"--field", "\u00a0id\u3000=\u2003INT\t"}, WithFields({Physical("id", "INT")})},
        SchemaCase{{"--field", "a=INT", "--field-computed", "b = a + 1", "--field", "c=STRING"},
                   WithFields({Physical("a", "INT"), Computed("b", "a + 1"), Physical("c", "STRING")})},
        SchemaCase{{"--field-computed", "x=a=b"}, WithFields({Computed("x", "a=b")})},
        SchemaCase{{"--field-metadata", "ts=TIMESTAMP"}, WithFields({Metadata("ts", "TIMESTAMP", "ts")})},
        SchemaCase{{"--field-metadata", "ts=TIMESTAMP@ts_key"}, WithFields({Metadata("ts", "TIMESTAMP", "ts_key")})},
        SchemaCase{{"--field-metadata", " ts = TIMESTAMP(3) @ kafka-ts "},
                   WithFields({Metadata("ts", "TIMESTAMP(3)", "kafka-ts")})},
        // A dot is no key character: the whole right part is the type.
        SchemaCase{{"--field-metadata", "ts=TIMESTAMP@a.b"}, WithFields({Metadata("ts", "TIMESTAMP@a.b", "ts")})},
        SchemaCase{{"--field-metadata", "h=MAP@x@headers"}, WithFields({Metadata("h", "MAP@x", "headers")})},
        SchemaCase{{"--watermark", "ts = ts - INTERVAL '5' SECOND"},
                   WithWatermarks({{.Name = "ts", .Expression = "ts - INTERVAL '5' SECOND"}})},
        SchemaCase{{"--watermark", "ts=a=b", "--watermark", "u=c"},
                   WithWatermarks({{.Name = "ts", .Expression = "a=b"}, {.Name = "u", .Expression = "c"}})},
        SchemaCase{{"--watermark", ""}, WithWatermarks(Watermarks::Empty())},
        SchemaCase{{"--watermark", "ts=x", "--watermark="}, WithWatermarks(Watermarks::Empty())},
        SchemaCase{{"--watermark", "", "--watermark", "ts=x"}, WithWatermarks({{.Name = "ts", .Expression = "x"}})},
        SchemaCase{{"--primary-key", "a,b", "--primary-key", "c"}, WithPrimaryKey({"a", "b", "c"})},
        SchemaCase{{"--primary-key", ""}, WithPrimaryKey({})},
        SchemaCase{{"--primary-key", "a", "--primary-key", "", "--primary-key", "b"}, WithPrimaryKey({"b"})},
        SchemaCase{{"--primary-key", R"(a,"b,c")"}, WithPrimaryKey({"a", "b,c"})},
        SchemaCase{{"--primary-key", R"("say ""hi""",x)"}, WithPrimaryKey({"say \"hi\"", "x"})},
        SchemaCase{{"--primary-key", "a, b"}, WithPrimaryKey({"a", " b"})},
        // A file's schema and the flags meet in command-line order.
        SchemaCase{{"-f", "schema.yaml", "--field", "a=INT"}, WithFields({Physical("f", "INT"), Physical("a", "INT")})},
        SchemaCase{{"--field", "a=INT", "-f", "schema.yaml"},
                   WithFields({Physical("a", "INT"), Physical("f", "INT")})}),
    velquarin::testing::NameByLine());

struct ErrorCase {
  std::vector<std::string> line;
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class SchemaFlagErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// `RunE` is replaced so the case can prove a bad value stops execution before the command runs.
TEST_P(SchemaFlagErrorTest, StopsTheParserWithTheFlagsMessage) {
  const ErrorCase& c = GetParam();
  Tree tree;
  bool ran = false;
  tree.create.RunE = [&](Command&, const std::vector<std::string>&) {
    ran = true;
    return core::Ok();
  };
  auto result = tree.create.Execute(c.line);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), c.message);
  EXPECT_FALSE(ran);
}

// Each message is `invalid argument "<value>" for "<flag>" flag: ` followed by the flag's own
// reason. For `--primary-key`, the reason is the CSV parser's error, with a line and column inside
// the value.
INSTANTIATE_TEST_SUITE_P(
    Table, SchemaFlagErrorTest,
    ::testing::Values(
        ErrorCase{{"--field", "id BIGINT"},
                  "invalid argument \"id BIGINT\" for \"--field\" flag: invalid field specification `id BIGINT` - "
                  "should be <name>=<type>"},
        ErrorCase{{"--field-computed", "b"},
                  "invalid argument \"b\" for \"--field-computed\" flag: invalid computed field specification `b` - "
                  "should be <name>=<expression>"},
        ErrorCase{{"--field-metadata", "ts@key"},
                  "invalid argument \"ts@key\" for \"--field-metadata\" flag: invalid metadata field specification "
                  "`ts@key` - should be <name>=<type>[@<key>]"},
        ErrorCase{{"--watermark", "ts"},
                  "invalid argument \"ts\" for \"--watermark\" flag: invalid watermark `ts` - should be "
                  "<name>=<expression>"},
        ErrorCase{{"--primary-key", "a\"b"},
                  "invalid argument \"a\\\"b\" for \"--primary-key\" flag: parse error on line 1, column 2: bare \" in "
                  "non-quoted-field"},
        ErrorCase{{"--primary-key", "a,\"b"},
                  "invalid argument \"a,\\\"b\" for \"--primary-key\" flag: parse error on line 1, column 5: "
                  "extraneous or missing \" in quoted-field"},
        // The first bad value in command-line order stops the parser.
        ErrorCase{{"--field", "a=INT", "--watermark", "x", "--field", "y"},
                  "invalid argument \"x\" for \"--watermark\" flag: invalid watermark `x` - should be "
                  "<name>=<expression>"}),
    velquarin::testing::NameByLine());

// Help must show each flag's value syntax in place of a type name, and no default.
TEST(SchemaFlagsHelpTest, ShowsEachFlagsSyntaxAndNoDefault) {
  Tree tree;
  const std::string usage = tree.create.UsageString();
  // These are regular expressions, hence the escaped brackets and dots; ` +` allows for the column
  // padding before the usage text.
  for (const char* line : {R"(      --field <name>=<type> +define a physical field)"
                           "\n",
                           R"(      --field-computed <name>=<expression> +define a computed field)"
                           "\n",
                           R"(      --field-metadata <name>=<type>\[@<key>\] +define a metadata field)"
                           "\n",
                           R"(      --primary-key <field-name>\[,<field-name>\]\.\.\. +define the primary key fields)"
                           "\n",
                           R"(      --watermark <name>=<expression> +define the watermark)"
                           "\n"}) {
    EXPECT_THAT(usage, ::testing::ContainsRegex(line));
  }
  EXPECT_THAT(usage, ::testing::Not(::testing::HasSubstr("(default")));
}

}  // namespace
}  // namespace velquarin::command::cobra_flags
