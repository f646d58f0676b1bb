/*
 * Checks the connection helpers: parsing the connection type, the per-connector registries of
 * stream-name and resource-specifier generators, and the JSON form of the pseudo connection
 * document. Stream names are looked up by connector key and built from an external resource
 * specifier plus an optional prefix; errors carry exact text. The document test grows one document
 * step by step, checking after each step which keys are written.
 */
#include "v1alpha2/connection/msc/msc.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/codec/codec.hpp"

namespace velquarin::v1alpha2::connection::msc {
namespace {

using Specifier = std::map<std::string, std::string>;

// Matching is exact: case differences, the empty string and a trailing space are all refused.
TEST(ConnectionType, AcceptsOnlyTheTwoExactTexts) {
  EXPECT_EQ(ConnectionTypeFromString("source").value(), "source");
  EXPECT_EQ(ConnectionTypeFromString("sink").value(), "sink");
  for (const std::string text : {"Source", "SINK", "", "sink "}) {
    const auto refused = ConnectionTypeFromString(text);
    ASSERT_FALSE(refused.has_value()) << text;
    // The refused text is echoed inside brackets, so a trailing space stays visible in the
    // message.
    EXPECT_EQ(refused.error().message(), "invalid connection type [" + text + "]. Must be 'source' or 'sink'");
  }
}

struct StreamNameCase {
  std::string name;
  Specifier specifier;
  std::string prefix;
  // Compared with the generated name when ok is true, else with the error message.
  std::string want;  // the name, or the error text
  bool ok;
};

class MySqlCDCNames : public ::testing::TestWithParam<StreamNameCase> {};

TEST_P(MySqlCDCNames, ComeFromTheDatabaseAndTable) {
  const auto& c = GetParam();
  // Uses at, so the test throws if the registry has no "mysql-cdc" entry.
  const auto& generator = StreamNameGeneratorByConnector().at("mysql-cdc");
  const auto name = generator->GenerateStreamName(c.specifier, c.prefix);
  if (c.ok) {
    ASSERT_TRUE(name.has_value()) << name.error().message();
    EXPECT_EQ(*name, c.want);
  } else {
    ASSERT_FALSE(name.has_value()) << *name;
    EXPECT_EQ(name.error().message(), c.want);
  }
}

// The specifier is appended after this prefix in a map[key:value ...] form with keys in sorted
// order.
const std::string kMissing =
    "external resource specifier does not contain required fields database-name and table-name for MySQL CDC: ";

// Parts are joined with "__": prefix "raw" gives raw__shop__orders, and an empty prefix is left
// out rather than giving a leading separator. A database or table that is empty counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Msc, MySqlCDCNames,
    ::testing::Values(
        StreamNameCase{
            "WithPrefix", {{"database-name", "shop"}, {"table-name", "orders"}}, "raw", "raw__shop__orders", true},
        StreamNameCase{
            "WithoutPrefix", {{"database-name", "shop"}, {"table-name", "orders"}}, "", "shop__orders", true},
        StreamNameCase{"NoTable",
                       {{"database-name", "shop"}, {"schema", "x"}},
                       "",
                       kMissing + "map[database-name:shop schema:x]",
                       false},
        StreamNameCase{"EmptyDatabase",
                       {{"database-name", ""}, {"table-name", "orders"}},
                       "p",
                       kMissing + "map[database-name: table-name:orders]",
                       false},
        StreamNameCase{"EmptySpecifier", {}, "", kMissing + "map[]", false}),
    [](const auto& info) { return info.param.name; });

// Each registry holds exactly one connector, and the two registries use different keys, so a
// connector may have a resource generator but no stream generator.
TEST(Registries, HoldOneGeneratorEach) {
  EXPECT_EQ(StreamNameGeneratorByConnector().size(), 1u);
  EXPECT_EQ(ResourceNameGeneratorByConnector().size(), 1u);
  // The snowflake generator puts the given name under the single key "snowflake.table".
  EXPECT_EQ(ResourceNameGeneratorByConnector().at("snowflake")->GenerateResourceSpecifier("orders"),
            (Specifier{{"snowflake.table", "orders"}}));
  EXPECT_FALSE(StreamNameGeneratorByConnector().contains("snowflake"));
  EXPECT_FALSE(ResourceNameGeneratorByConnector().contains("mysql-cdc"));
}

TEST(PseudoConnectionDocument, WritesKeysInOrderLeavingEmptyOnesOut) {
  PseudoConnection document = NewPseudoConnection();
  // A new document has version 1 and resource "connection", and writes an unset spec as null
  // rather than leaving it out.
  EXPECT_EQ(codec::EncodeJson(document).value(), R"({"version":1,"resource":"connection","spec":null})");

  document.Spec = PseudoConnectionSpec{};
  document.Spec->Name = "c";
  document.Spec->Connector = "mysql-cdc";
  document.Spec->Type = "source";
  // Optional spec members that are not set are left out, and the keys follow the order name,
  // connector, type.
  EXPECT_EQ(codec::EncodeJson(document).value(),
            R"({"version":1,"resource":"connection","spec":{"name":"c","connector":"mysql-cdc","type":"source"}})");

  NamedStreamMapping mapping;
  mapping.StreamName = "shop__orders";
  mapping.ExternalResourceSpecifier = std::map<std::string, std::string>{{"table-name", "orders"}};
  // VelqType is written under the JSON key "velquarin_type".
  mapping.Fields = {TranslatedField{.Name = "id", .ExternalType = "INT", .VelqType = "INTEGER"}};
  document.Spec->StreamMappings = {mapping};
  document.Spec->Properties = std::map<std::string, std::string>{{"hostname", "db"}};
  EXPECT_EQ(codec::EncodeJson(document).value(),
            R"({"version":1,"resource":"connection","spec":{"name":"c","connector":"mysql-cdc","type":"source",)"
            R"("stream_mappings":[{"stream_name":"shop__orders","external_resource_specifier":{"table-name":"orders"},)"
            R"("fields":[{"name":"id","external_type":"INT","velquarin_type":"INTEGER"}]}],)"
            R"("properties":{"hostname":"db"}}})");

  PseudoConnection back;
  // Decoding the encoded text must rebuild a document equal to the one encoded.
  ASSERT_TRUE(codec::DecodeJsonInto(codec::EncodeJson(document).value(), back).has_value());
  EXPECT_EQ(back, document);
}

}  // namespace
}  // namespace velquarin::v1alpha2::connection::msc
