// connection scan of the built program against the stateful fake platform:
// the source and sink documents, read back, and every early refusal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/codec/codec.hpp"
#include "machine.hpp"
#include "v1alpha2/connection/msc/msc.hpp"

namespace velquarin::e2e {
namespace {

using v1alpha2::connection::msc::PseudoConnection;
using velquarin::testing::JsonReply;

const Json kShopTables = Json::parse(R"([
  {"specifier": {"database-name": "shop", "table-name": "orders"},
   "schema_fields": [{"name": "id", "type": "INT"}, {"name": "note", "type": "VARCHAR"}, {"name": "qty", "type": "INT"}],
   "configuration": {"primary_key": ["id"]}},
  {"specifier": {"database-name": "shop", "table-name": "users"},
   "schema_fields": [{"name": "name", "type": "TEXT"}]}
])");

std::vector<std::string> SourceArgs(std::vector<std::string> extra) {
  std::vector<std::string> args = {"connection", "scan",   "--name", "cdc",         "--connector", "mysql-cdc",
                                   "--type",     "source", "--prop", "hostname=db", "--prop",      "port=3306"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Two runs on one Machine compare the JSON and YAML renderings of the same scan, and then the
// documents decoded from each.
TEST(ConnectionScanE2E, SourceDocumentInJsonAndYamlReadsBackTheSame) {
  Machine m;
  // The fake hands back kShopTables only for a scan whose connector is mysql-cdc, the connector
  // that SourceArgs names.
  m.platform.External().SetScanResult("mysql-cdc", kShopTables);
  // With the prefix "raw", each stream name joins prefix, database and table with double
  // underscores: raw, shop, orders gives raw__shop__orders.
  const Outcome json = m.Run(SourceArgs({"--stream-prefix", "raw", "-o", "json"}));
  ASSERT_TRUE(Succeeded(json));
  // The expected document shows INT mapped to INTEGER, and both VARCHAR and TEXT mapped to STRING.
  // Orders keeps its primary-key configuration; users, which has none, has no configuration key at
  // all.
  EXPECT_EQ(JsonDocuments(json.out).at(0), Json::parse(R"({
    "version": 1, "resource": "connection",
    "spec": {"name": "cdc", "connector": "mysql-cdc", "type": "source",
      "stream_mappings": [
        {"stream_name": "raw__shop__orders",
         "external_resource_specifier": {"database-name": "shop", "table-name": "orders"},
         "fields": [{"name": "id", "external_type": "INT", "velquarin_type": "INTEGER"},
                    {"name": "note", "external_type": "VARCHAR", "velquarin_type": "STRING"},
                    {"name": "qty", "external_type": "INT", "velquarin_type": "INTEGER"}],
         "configuration": {"primary_key": ["id"]}},
        {"stream_name": "raw__shop__users",
         "external_resource_specifier": {"database-name": "shop", "table-name": "users"},
         "fields": [{"name": "name", "external_type": "TEXT", "velquarin_type": "STRING"}]}],
      "properties": {"hostname": "db", "port": "3306"}}})"));

  // The recorded requests come back in the order they were sent, so the token request must come
  // before the scan, and translation comes last.
  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests), (std::vector<std::string>{"POST /v1alpha2/external/scan-resources/token",
                                                       "POST /v1alpha2/external/scan-resources",
                                                       "POST /v1alpha2/external/translate-types-from-external"}));
  // The distinct types, ascending.
  EXPECT_EQ(Json::parse(requests[2].body), (Json{{"connector", "mysql-cdc"}, {"types", {"INT", "TEXT", "VARCHAR"}}}));

  // YAML is the starting format; "3306" stays a string when read back.
  const Outcome yaml = m.Run(SourceArgs({"--stream-prefix", "raw"}));
  ASSERT_TRUE(Succeeded(yaml));
  // The port value is quoted in the YAML output, so it is read back as a string and not as a
  // number.
  EXPECT_NE(yaml.out.find("port: \"3306\"\n"), std::string::npos) << yaml.out;
  // Decoding both outputs into the same type and comparing the results checks that the two formats
  // carry the same content, whatever their text looks like.
  PseudoConnection fromYaml, fromJson;
  ASSERT_TRUE(codec::DecodeYamlInto(yaml.out, fromYaml).has_value()) << yaml.out;
  ASSERT_TRUE(codec::DecodeJsonInto(json.out, fromJson).has_value());
  EXPECT_EQ(fromYaml, fromJson) << yaml.out;
}

// A name template takes the place of the prefix completely: "raw" does not show up, and
// {database-name}.{table-name} for shop and orders gives shop.orders.
TEST(ConnectionScanE2E, TemplateNamesIgnoreThePrefix) {
  Machine m;
  m.platform.External().SetScanResult("mysql-cdc", kShopTables);
  const Outcome outcome = m.Run(
      SourceArgs({"--stream-prefix", "raw", "--stream-name-template", "{database-name}.{table-name}", "-o", "json"}));
  ASSERT_TRUE(Succeeded(outcome));
  const Json mappings = JsonDocuments(outcome.out).at(0)["spec"]["stream_mappings"];
  EXPECT_EQ(mappings[0]["stream_name"], "shop.orders");
  EXPECT_EQ(mappings[1]["stream_name"], "shop.users");
}

// No scan result is set here, so the scan finds nothing. The run still succeeds, and the spec
// omits stream_mappings rather than holding an empty list.
TEST(ConnectionScanE2E, NothingFoundLeavesOutTheMappings) {
  Machine m;
  const Outcome outcome = m.Run(SourceArgs({"-o", "json"}));
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_FALSE(JsonDocuments(outcome.out).at(0)["spec"].contains("stream_mappings")) << outcome.out;
}

// One refusal case. Name becomes the test's suffix, args follow "connection scan", resources is
// what the fake scan returns, error is the exact expected message, and sendsRequests says whether
// any request reaches the platform.
struct ScanFailure {
  std::string name;
  std::vector<std::string> args;
  Json resources;  // what the scan finds
  std::string error;
  bool sendsRequests;
};

class ScanRefusal : public ::testing::TestWithParam<ScanFailure> {};

TEST_P(ScanRefusal, EndsWithItsMessageAndNoDocument) {
  Machine m;
  // The same resources are set for both mysql-cdc and kafka, so a row gets its resources whichever
  // of the two connectors it names.
  m.platform.External().SetScanResult("mysql-cdc", GetParam().resources);
  m.platform.External().SetScanResult("kafka", GetParam().resources);
  std::vector<std::string> args = {"connection", "scan"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  EXPECT_TRUE(RefusedWith(m.Run(args), GetParam().error));
  // Rows with sendsRequests false must leave the request log empty. Their argument checks refuse
  // the run before any call is made.
  EXPECT_EQ(m.Requests().empty(), !GetParam().sendsRequests);
}

// The specifier has a database-name but no table-name, and the resource has no fields, so only
// stream-name derivation can fail on it.
const Json kNoTable = Json::parse(R"([{"specifier": {"database-name": "shop"}, "schema_fields": []}])");
// GEOMETRY is a type the fake has no translation for, so the run fails at the translation step
// after the scan.
const Json kUnknownType = Json::parse(
    R"([{"specifier": {"database-name": "s", "table-name": "t"}, "schema_fields": [{"name": "g", "type": "GEOMETRY"}]}])");

// In TemplateKeyMissing, database-name is already filled in when the missing schema key stops the
// run, so the message quotes the partly filled template "shop.{schema}".
INSTANTIATE_TEST_SUITE_P(
    ConnectionScanE2E, ScanRefusal,
    ::testing::Values(
        ScanFailure{"NoName",
                    {"--connector", "c", "--type", "source"},
                    Json::array(),
                    "name, connector, and type are required",
                    false},
        ScanFailure{"TypeInCapitals",
                    {"--name", "n", "--connector", "c", "--type", "Source"},
                    Json::array(),
                    "invalid connection type [Source]. Must be 'source' or 'sink'",
                    false},
        ScanFailure{"SpecifierWithoutTable",
                    {"--name", "n", "--connector", "mysql-cdc", "--type", "source"},
                    kNoTable,
                    "error deriving stream name: external resource specifier does not contain required fields "
                    "database-name and table-name for MySQL CDC: map[database-name:shop]",
                    true},
        ScanFailure{"NoGenerator",
                    {"--name", "n", "--connector", "kafka", "--type", "source"},
                    kNoTable,
                    "error deriving stream name: missing stream name generator for connector [kafka]",
                    true},
        ScanFailure{"TemplateKeyMissing",
                    {"--name", "n", "--connector", "mysql-cdc", "--type", "source", "--stream-name-template",
                     "{database-name}.{schema}"},
                    kNoTable,
                    "error deriving stream name: templated variable not found in external resource specifier\n"
                    "Template: [shop.{schema}]\nResource specifier: map[database-name:shop]\n",
                    true},
        ScanFailure{"UntranslatedType",
                    {"--name", "n", "--connector", "mysql-cdc", "--type", "source"},
                    kUnknownType,
                    "error translating field types: missing translation for type GEOMETRY",
                    true}),
    [](const auto& info) { return info.param.name; });

// A null among a resource's fields is no field: the scan ends before any type
// is sent for translation.
TEST(ConnectionScanE2E, ANullSchemaFieldEndsTheScan) {
  Machine m;
  // The second entry of schema_fields is null, next to an ordinary INT field.
  m.platform.External().SetScanResult("mysql-cdc", Json::parse(R"([{"specifier": {"database-name": "s", "table-name":
    "t"}, "schema_fields": [{"name": "id", "type": "INT"}, null]}])"));
  const Outcome outcome = m.Run(SourceArgs({}));
  // The message names both the method and the path of the request whose reply held the empty item.
  EXPECT_TRUE(RefusedWith(outcome,
                          "error scanning exernal resources: empty item in response from server "
                          "(POST /v1alpha2/external/scan-resources)"));
  // No recorded request line may mention "translate", which shows that the run stopped before
  // translation.
  for (const std::string& line : Lines(m.Requests())) EXPECT_EQ(line.find("translate"), std::string::npos) << line;
}

TEST(ConnectionScanE2E, ScanFailureKeepsTheServiceSpelling) {
  Machine m;
  // Only the next POST to the scan path fails. The token request before it is answered as usual.
  m.platform.Faults().FailNext("POST", "/v1alpha2/external/scan-resources",
                               velquarin::testing::ErrorReply(502, "connector down", core::Time{}));
  const Outcome outcome = m.Run(SourceArgs({}));
  // The failure text is the fixed scan prefix followed by the status and the service's message:
  // "502: connector down".
  EXPECT_TRUE(RefusedWith(outcome, "error scanning exernal resources: 502: connector down"));
}

// StreamItem builds one stream entry in schema_v2 form. A null primaryKey leaves out the
// constraints object entirely, rather than giving it an empty key list.
Json StreamItem(const std::string& id, const std::string& name, const Json& fields, const Json& primaryKey) {
  Json schema = {{"fields", fields}};
  if (!primaryKey.is_null()) schema["constraints"] = {{"primary_key", primaryKey}};
  return {{"id", id}, {"name", name}, {"schema_v2", schema}, {"create_time", "2024-03-01T09:00:00Z"}};
}

// A sink scan lists the platform's streams page by page. The prefix picks which streams are kept,
// and every kept stream becomes a mapping.
TEST(ConnectionScanE2E, SinkMapsTheStreamsWithThePrefixOnEveryPage) {
  Machine m;
  // The three field kinds used below. By default only the physical field ends up in a mapping.
  const Json physical = {{"kind", "physical"}, {"name", "id"}, {"type", "BIGINT"}};
  const Json computed = {{"kind", "computed"}, {"name", "twice"}, {"expression", "id * 2"}};
  const Json metadata = {{"kind", "metadata"}, {"name", "at"}, {"type", "TIMESTAMP(3)"}, {"key", "timestamp"}};
  m.platform.Server().Route("GET", "/v1alpha2/streams", [&](const RecordedRequest& request) {
    // Any request without page_token=p2 gets page one, which points on to p2. Page two carries no
    // next token, so listing stops there.
    if (request.query.find("page_token=p2") == std::string::npos) {
      return JsonReply(200,
                       {{"next_page_token", "p2"},
                        {"items",
                         {StreamItem("s1", "sales_a", Json::array({physical, computed, metadata}), Json::array({"id"})),
                          StreamItem("s2", "other", Json::array({physical}), nullptr)}}});
    }
    return JsonReply(200, {{"items", {StreamItem("s3", "sales_b", Json::array({physical}), nullptr)}}});
  });
  const std::vector<std::string> args = {"connection", "scan", "--name",          "wh",     "--connector", "snowflake",
                                         "--type",     "sink", "--stream-prefix", "sales_", "-o",          "json"};
  const Outcome outcome = m.Run(args);
  ASSERT_TRUE(Succeeded(outcome));
  // "other" is left out because it lacks the sales_ prefix, while s3 from the second page is kept.
  // s3 has no constraints, yet its mapping still has an empty primary_key list. The specifier's
  // table is the stream name.
  EXPECT_EQ(JsonDocuments(outcome.out).at(0)["spec"]["stream_mappings"], Json::parse(R"([
    {"stream_id": "s1", "stream_name": "sales_a", "external_resource_specifier": {"snowflake.table": "sales_a"},
     "fields": [{"name": "id", "external_type": "BIGINT", "velquarin_type": "BIGINT"}],
     "configuration": {"primary_key": ["id"]}},
    {"stream_id": "s3", "stream_name": "sales_b", "external_resource_specifier": {"snowflake.table": "sales_b"},
     "fields": [{"name": "id", "external_type": "BIGINT", "velquarin_type": "BIGINT"}],
     "configuration": {"primary_key": []}}])"));
  const auto requests = m.Requests();
  // Two page requests and one translation make three requests.
  ASSERT_EQ(requests.size(), 3u) << ::testing::PrintToString(Lines(requests));
  // The first page is asked for with an empty page token and a page size of 100.
  EXPECT_EQ(requests[0].query, "page_size=100&page_token=&response_schema_v=v2&view=full");
  // Only BIGINT is sent for translation. The metadata field's TIMESTAMP(3) is not, because
  // metadata fields are left out in this run.
  EXPECT_EQ(Json::parse(requests[2].body)["types"], Json({"BIGINT"}));

  // Metadata fields count only for exactly "true".
  std::vector<std::string> withMetadata = args;
  // The option value is compared as written, and the comment above says only exactly "true" turns
  // metadata fields on.
  withMetadata.insert(withMetadata.end(), {"--opt", "with-metadata-fields=true"});
  const Outcome metadataRun = m.Run(withMetadata);
  ASSERT_TRUE(Succeeded(metadataRun));
  // Here the metadata field comes second, after id, and the computed field is still absent. Its
  // own TIMESTAMP(3) becomes velquarin_type, while external_type is plain TIMESTAMP.
  EXPECT_EQ(JsonDocuments(metadataRun.out).at(0)["spec"]["stream_mappings"][0]["fields"][1],
            (Json{{"name", "at"}, {"external_type", "TIMESTAMP"}, {"velquarin_type", "TIMESTAMP(3)"}}));
  std::vector<std::string> capitals = args;
  capitals.insert(capitals.end(), {"--opt", "with-metadata-fields=TRUE"});
  const Outcome capitalsRun = m.Run(capitals);
  ASSERT_TRUE(Succeeded(capitalsRun));
  // "TRUE" in capitals does not count, so s1 keeps only its id field.
  EXPECT_EQ(JsonDocuments(capitalsRun.out).at(0)["spec"]["stream_mappings"][0]["fields"].size(), 1u);
}

TEST(ConnectionScanE2E, OnlyInPrereleaseBuildsOrWithTheFeature) {
  Machine m;
  const Outcome help = m.Run({"connection", "--help"});
  // This build's version is a prerelease, so scan is there; the feature list
  // cannot take it away.
  EXPECT_NE(help.out.find("  scan "), std::string::npos) << help.out;
  // The second argument is a feature setting turning msc-commands off. Scan stays in the help all
  // the same.
  EXPECT_NE(m.Run({"connection", "--help"}, "msc-commands:off").out.find("  scan "), std::string::npos);
}

}  // namespace
}  // namespace velquarin::e2e
