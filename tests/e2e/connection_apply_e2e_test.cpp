// connection apply of the built program against the stateful fake platform:
// streams ensured for a source, outside resources created for a sink, then
// the connection created or updated; the documents refused before any
// request; and a scanned document applied back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine.hpp"

namespace velquarin::e2e {
namespace {

using velquarin::testing::ErrorReply;

// The first page of the connection listing, with an empty page token and a page size of 100. Apply
// looks up the connection by name before it sends anything else, so every run that gets past
// reading the document starts with this request.
const std::string kFirstPage = "GET /v1alpha2/connections?page_size=100&page_token=";
// A stream request that lets an existing stream of the same name count as done only when its
// schema is equivalent. A source sends one of these for each distinct stream name in its mappings.
const std::string kEnsure = "POST /v1alpha2/streams?allow_equivalent=true&response_schema_v=v2";
// Sent instead of kEnsure only when the option allow-evolution has exactly the value true. The
// platform may then add the document's columns to an existing stream.
const std::string kEvolve = "POST /v1alpha2/streams?allow_evolution=true&response_schema_v=v2";
// Creates the connection. When the listing already holds a connection of that name, apply sends a
// PATCH to its id instead.
const std::string kCreate = "POST /v1alpha2/connections?response_schema_v=v2";
// The grant request of a sink. Its body lists every outside resource; the data-plane call that
// follows carries the token it returns.
const std::string kResourcesToken = "POST /v1alpha2/external/create-resources/token";
// The data-plane call that creates the outside resources. It goes out after the grant and before
// the connection is created.
const std::string kResources = "POST /v1alpha2/external/create-resources";

// Three mappings naming the streams c, a and b, in this order; c has a
// primary key and a type with angle brackets.
const std::string kSourceDocument = R"(version: 1
resource: connection
spec:
    name: cdc
    description: shop tables
    connector: mysql-cdc
    type: source
    stream_mappings:
        - stream_name: c
          external_resource_specifier: {database-name: shop, table-name: carts}
          fields:
              - {name: id, external_type: INT, velquarin_type: INTEGER}
              - {name: tags, external_type: JSON, velquarin_type: ARRAY<STRING>}
          configuration: {primary_key: [id]}
        - stream_name: a
          external_resource_specifier: {database-name: shop, table-name: accounts}
          fields:
              - {name: name, external_type: TEXT, velquarin_type: STRING}
        - stream_name: b
          external_resource_specifier: {database-name: shop, table-name: baskets}
          fields: []
    properties:
        hostname: db
        port: "3306"
)";

// Each mapping carries its own stream_id, so no stream is ensured for a sink. The third specifier
// holds '<', which the stderr report prints escaped. The TIMESTAMP(3) type checks that resource
// schemas take the external type, not the velquarin type.
const std::string kSinkDocument = R"(version: 1
resource: connection
spec:
    name: warehouse
    connector: snowflake
    type: sink
    stream_mappings:
        - stream_id: s-1
          stream_name: one
          external_resource_specifier: {snowflake.table: one}
          fields:
              - {name: id, external_type: BIGINT, velquarin_type: BIGINT}
          configuration: {primary_key: [id]}
        - stream_id: s-2
          stream_name: two
          external_resource_specifier: {snowflake.table: two}
          fields:
              - {name: at, external_type: TIMESTAMP, velquarin_type: TIMESTAMP(3)}
        - stream_id: s-3
          stream_name: three
          external_resource_specifier: {snowflake.table: "a<b"}
          fields: []
    properties:
        snowflake.database: ANALYTICS
)";

// Parses the body so that comparisons ignore key order and spacing. Where the exact bytes matter,
// the tests compare request.body as text instead.
Json Body(const RecordedRequest& request) { return Json::parse(request.body); }

// Writes the document into the working directory and applies it.
Outcome Apply(Machine& m, const std::string& document, std::vector<std::string> extra = {}) {
  // The name is fixed, and the arguments below name the file relative to the working directory.
  testing::ScratchDir::Write(m.scratch.work + "/connection.yaml", document);
  std::vector<std::string> args = {"connection", "apply", "connection.yaml"};
  // Extra flags such as -o or --opt come after the file name.
  args.insert(args.end(), extra.begin(), extra.end());
  return m.Run(args);
}

// The stream the fake platform holds under this name.
Json StoredStream(Machine& m, const std::string& name) {
  // Reads the stream through the program's own stream list rather than the fake's store. Those
  // list requests are recorded too, so call this only after the request lines have been checked.
  const Outcome listed = m.Run({"stream", "list", "-o", "json"});
  for (const Json& stream : JsonDocuments(listed.out)) {
    if (stream["name"] == name) return stream;
  }
  // ADD_FAILURE lets the test go on. The returned null Json then fails every comparison made on
  // it.
  ADD_FAILURE() << "no stream " << name << " in " << listed.out;
  return Json();
}

// The streams are ensured in the order a, b, c, not the document order c, a, b. So a gets
// stream-0001 and c gets stream-0003, yet the create body keeps the mappings in document order
// with those ids.
TEST(ConnectionApplyE2E, SourceEnsuresStreamsByNameThenCreatesWithMappingsInDocumentOrder) {
  Machine m;
  const Outcome outcome = Apply(m, kSourceDocument);
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.err,
            "Created stream a (stream-0001)\nCreated stream b (stream-0002)\nCreated stream c (stream-0003)\n");

  const auto requests = m.Requests();
  // Five requests: the listing page, one ensure per stream name, then the create. No PATCH,
  // because the listing held no connection named cdc.
  ASSERT_EQ(Lines(requests), (std::vector<std::string>{kFirstPage, kEnsure, kEnsure, kEnsure, kCreate}));
  // Compared as text, so the key order and the lack of spaces are fixed. A stream without a
  // primary key sends no constraints key at all.
  EXPECT_EQ(requests[1].body,
            R"({"name":"a","schema_v2":{"fields":[{"kind":"physical","name":"name","type":"STRING"}]}})");
  // A mapping with no fields still sends an empty fields array.
  EXPECT_EQ(requests[2].body, R"({"name":"b","schema_v2":{"fields":[]}})");
  // The primary key of the mapping's configuration becomes schema_v2.constraints.primary_key. The
  // field type with angle brackets reaches the platform unchanged.
  EXPECT_EQ(Body(requests[3]), Json::parse(R"({"name": "c", "schema_v2": {
      "fields": [{"kind": "physical", "name": "id", "type": "INTEGER"},
                 {"kind": "physical", "name": "tags", "type": "ARRAY<STRING>"}],
      "constraints": {"primary_key": ["id"]}}})"));
  // Mappings in the create body keep only stream_id and the specifier. Fields and configuration
  // have gone into the streams already.
  EXPECT_EQ(Body(requests[4]), Json::parse(R"({"name": "cdc", "description": "shop tables",
      "connector": "mysql-cdc", "type": "source", "properties": {"hostname": "db", "port": "3306"},
      "stream_mappings": [
        {"stream_id": "stream-0003", "external_resource_specifier": {"database-name": "shop", "table-name": "carts"}},
        {"stream_id": "stream-0001", "external_resource_specifier": {"database-name": "shop", "table-name": "accounts"}},
        {"stream_id": "stream-0002", "external_resource_specifier": {"database-name": "shop", "table-name": "baskets"}}]})"));

  // The connection's detail view, as get shows it.
  const Outcome get = m.Run({"connection", "get", "conn-0001"});
  // The connection the fake stored gets the id conn-0001, the first one it hands out.
  ASSERT_TRUE(Succeeded(get));
  // Apply's stdout is the same view that get prints for the stored connection.
  EXPECT_EQ(outcome.out, get.out);
  EXPECT_TRUE(outcome.out.starts_with("cdc\n  id                       conn-0001\n")) << outcome.out;
}

// Only the first document is read: what follows it, even text that is not
// YAML, changes nothing.
TEST(ConnectionApplyE2E, DocumentsAfterTheFirstAreNotRead) {
  // After "---" comes a broken flow sequence. Reading it would fail, so the run only succeeds if
  // the reader stops at the first document.
  Machine m;
  const Outcome outcome = Apply(m, kSourceDocument + "---\nspec: [\n---\n,\n", {"-o", "json"});
  ASSERT_TRUE(Succeeded(outcome));
  // Same five requests as a plain apply, so nothing in the trailing text was applied.
  EXPECT_EQ(Lines(m.Requests()), (std::vector<std::string>{kFirstPage, kEnsure, kEnsure, kEnsure, kCreate}));
  // With -o json the output is the single connection object.
  EXPECT_EQ(Json::parse(outcome.out)["name"], "cdc");
}

// The second run finds every stream equivalent and the connection on the listing, so it sends a
// PATCH instead of a create.
TEST(ConnectionApplyE2E, AppliedAgainTheStreamsExistAndTheConnectionIsUpdated) {
  Machine m;
  ASSERT_TRUE(Succeeded(Apply(m, kSourceDocument)));
  // Requests recorded so far, so that the slice below holds only the second run's requests.
  const std::size_t before = m.Requests().size();

  const Outcome again = Apply(m, kSourceDocument, {"-o", "json"});
  ASSERT_TRUE(Succeeded(again));
  EXPECT_EQ(again.err,
            "stream a existed already, no action necessary\nstream b existed already, no action necessary\n"
            "stream c existed already, no action necessary\n");
  const auto requests = m.Requests();
  const auto lines = Lines(requests);
  // The iterator offset is cast to a signed type before the addition.
  ASSERT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()),
            (std::vector<std::string>{kFirstPage, kEnsure, kEnsure, kEnsure, "PATCH /v1alpha2/connections/conn-0001"}));
  // Neither connector nor type nor schema goes into the update.
  EXPECT_EQ(Body(requests.back()), Json::parse(R"({"id": "conn-0001", "name": "cdc", "description": "shop tables",
      "properties": {"hostname": "db", "port": "3306"},
      "stream_mappings": [
        {"stream_id": "stream-0003", "external_resource_specifier": {"database-name": "shop", "table-name": "carts"}},
        {"stream_id": "stream-0001", "external_resource_specifier": {"database-name": "shop", "table-name": "accounts"}},
        {"stream_id": "stream-0002", "external_resource_specifier": {"database-name": "shop", "table-name": "baskets"}}]})"));
  // JsonDocuments splits the output into JSON documents; the first is the updated connection.
  EXPECT_EQ(JsonDocuments(again.out).at(0)["id"], "conn-0001");
}

TEST(ConnectionApplyE2E, StreamsEvolveOnlyWhenAllowEvolutionIsExactlyTrue) {
  Machine m;
  ASSERT_TRUE(Succeeded(Apply(m, kSourceDocument)));
  // c gains a column in the document; the platform adds it to the stream.
  std::string evolved = kSourceDocument;
  // The row after which the new column goes. The string must match the document's indentation
  // exactly for find to land on it.
  const std::string tags = "              - {name: tags, external_type: JSON, velquarin_type: ARRAY<STRING>}\n";
  // Gives c a third column, total; a and b stay as they were.
  evolved.insert(evolved.find(tags) + tags.size(),
                 "              - {name: total, external_type: INT, velquarin_type: INTEGER}\n");

  // The value must be exactly true to get kEvolve. The stderr message then says the stream has all
  // named columns.
  const Outcome evolving = Apply(m, evolved, {"--opt", "allow-evolution=true"});
  ASSERT_TRUE(Succeeded(evolving));
  EXPECT_EQ(evolving.err,
            "stream a existed already, now has all named columns\nstream b existed already, now has all named "
            "columns\nstream c existed already, now has all named columns\n");
  // The first run made requests 0 to 4. The second run's listing is request 5 and a's stream
  // request is 6, so index 7 is b's stream request.
  EXPECT_EQ(Lines(m.Requests())[7], kEvolve);
  // The platform now stores three fields for c: id, tags and total.
  EXPECT_EQ(StoredStream(m, "c")["schema_v2"]["fields"].size(), 3u);

  // Any other value asks for an equivalent stream, which c no longer is.
  const Outcome strict = Apply(m, kSourceDocument, {"--opt", "allow-evolution=TRUE"});
  // "TRUE" is not exactly true, so the equivalence request goes out. Stored c now has three fields
  // against the document's two, and the platform answers 409.
  EXPECT_EQ(strict.status, 1);
  // Only a and b are reported before the error. The run stops at c.
  EXPECT_EQ(strict.err.substr(0, strict.err.find("Error:")),
            "stream a existed already, no action necessary\nstream b existed already, no action necessary\n");
  EXPECT_EQ(
      strict.out,
      "Error: error ensuring stream existence: 409: stream c already exists with another schema\n"
      "Requested stream: "
      R"({"name":"c","schema_v2":{"fields":[{"kind":"physical","name":"id","type":"INTEGER"},)"
      R"({"kind":"physical","name":"tags","type":"ARRAY\u003cSTRING\u003e"}],"constraints":{"primary_key":["id"]}}})"
      "\n");
  // The failed stream request ends the run before the connection is updated.
  EXPECT_NE(Lines(m.Requests()).back(), "PATCH /v1alpha2/connections/conn-0001");
}

// The two mappings differ only in external_type and in the table they name. Their velquarin type
// and primary key agree, so they give one stream schema.
TEST(ConnectionApplyE2E, TwoMappingsThatAgreeMakeOneStream) {
  Machine m;
  const std::string twice = R"(spec:
    name: twice
    connector: mysql-cdc
    type: source
    stream_mappings:
        - stream_name: s
          external_resource_specifier: {table-name: one}
          fields: [{name: id, external_type: INT, velquarin_type: INTEGER}]
          configuration: {primary_key: [id]}
        - stream_name: s
          external_resource_specifier: {table-name: two}
          fields: [{name: id, external_type: BIGINT, velquarin_type: INTEGER}]
          configuration: {primary_key: [id]}
)";
  const Outcome outcome = Apply(m, twice);
  ASSERT_TRUE(Succeeded(outcome));
  // One stream is created, since the second mapping asks for the same name and schema.
  EXPECT_EQ(outcome.err, "Created stream s (stream-0001)\n");
  const auto requests = m.Requests();
  // One ensure for two mappings.
  ASSERT_EQ(Lines(requests), (std::vector<std::string>{kFirstPage, kEnsure, kCreate}));
  // Both mappings point at the one stream id, each with its own specifier.
  EXPECT_EQ(Body(requests[2])["stream_mappings"], Json::parse(R"([
      {"stream_id": "stream-0001", "external_resource_specifier": {"table-name": "one"}},
      {"stream_id": "stream-0001", "external_resource_specifier": {"table-name": "two"}}])"));
}

// The match is on the second page of a hundred; the last one of that name counts.
TEST(ConnectionApplyE2E, ExistingConnectionFoundOnALaterPage) {
  // The fake starts with 150 connections. With a page size of 100, the two inserted below land on
  // the second page.
  PlatformOptions options;
  options.seed = 150;
  Machine m(options);
  // Two connections share the name cdc. The PATCH below goes to conn-new, the one inserted later.
  m.platform.Connections().Insert(
      {{"id", "conn-old"}, {"name", "cdc"}, {"description", "kept"}, {"connector", "mysql-cdc"}, {"type", "source"}});
  m.platform.Connections().Insert(
      {{"id", "conn-new"}, {"name", "cdc"}, {"description", "kept"}, {"connector", "mysql-cdc"}, {"type", "source"}});
  std::string document = kSourceDocument;
  // Without a description in the document, the update keeps the stored one.
  document.erase(document.find("    description: shop tables\n"), std::string("    description: shop tables\n").size());
  // Adds a property whose value is empty. The update leaves it out.
  document.insert(document.find("        port:"), "        empty: \"\"\n");

  const Outcome outcome = Apply(m, document, {"-o", "json"});
  ASSERT_TRUE(Succeeded(outcome));
  const auto requests = m.Requests();
  const auto lines = Lines(requests);
  // Six requests: two listing pages, three ensures and the PATCH.
  ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], kFirstPage);
  // The second page carries the token the first page returned, so its query differs from
  // kFirstPage.
  EXPECT_TRUE(lines[1].starts_with("GET /v1alpha2/connections?page_size=100&page_token=")) << lines[1];
  EXPECT_NE(lines[1], kFirstPage);
  EXPECT_EQ(lines.back(), "PATCH /v1alpha2/connections/conn-new");
  // The stored description stays; an empty property is not sent.
  const Json update = Body(requests.back());
  EXPECT_EQ(update["description"], "kept");
  EXPECT_EQ(update["properties"], (Json{{"hostname", "db"}, {"port", "3306"}}));
  EXPECT_EQ(JsonDocuments(outcome.out).at(0)["description"], "kept");
  // 150 seeded plus 2 inserted. Apply updated one of them and created nothing.
  EXPECT_EQ(m.platform.Connections().Size(), 152u);
}

// With 150 seeded connections and none named cdc, apply reads both pages before it decides to
// create.
TEST(ConnectionApplyE2E, NoConnectionOfThatNameOnAnyPageCreatesOne) {
  PlatformOptions options;
  options.seed = 150;
  Machine m(options);
  const Outcome outcome = Apply(m, kSourceDocument);
  ASSERT_TRUE(Succeeded(outcome));
  const auto lines = Lines(m.Requests());
  EXPECT_EQ(lines[0], kFirstPage);
  EXPECT_NE(lines[1], kFirstPage);
  EXPECT_TRUE(lines[1].starts_with("GET /v1alpha2/connections?")) << lines[1];
  EXPECT_EQ(lines.back(), kCreate);
  // 150 seeded plus the new one.
  EXPECT_EQ(m.platform.Connections().Size(), 151u);
}

TEST(ConnectionApplyE2E, SinkCreatesTheOutsideResourcesWithItsOwnStreamIds) {
  Machine m;
  // --opt if-missing=create reaches the grant request as options. -o yaml selects the printed
  // format.
  const Outcome outcome = Apply(m, kSinkDocument, {"--opt", "if-missing=create", "-o", "yaml"});
  ASSERT_TRUE(Succeeded(outcome));
  // One line per resource, in document order. The specifier is printed as compact JSON with '<'
  // escaped.
  EXPECT_EQ(outcome.err,
            "Resource already existed or was successfully created: {\"snowflake.table\":\"one\"}\n"
            "Resource already existed or was successfully created: {\"snowflake.table\":\"two\"}\n"
            "Resource already existed or was successfully created: {\"snowflake.table\":\"a\\u003cb\"}\n");
  const auto requests = m.Requests();
  // No stream requests for a sink. The listing comes first, then grant, data plane, create.
  ASSERT_EQ(Lines(requests), (std::vector<std::string>{kFirstPage, kResourcesToken, kResources, kCreate}));
  // Each resource carries its specifier and schema_fields built from name and external_type
  // (TIMESTAMP, not TIMESTAMP(3)). A mapping without configuration sends configuration: null.
  EXPECT_EQ(Body(requests[1]), Json::parse(R"({"connector": "snowflake",
      "properties": {"snowflake.database": "ANALYTICS"}, "options": {"if-missing": "create"},
      "external_resources": [
        {"specifier": {"snowflake.table": "one"}, "schema_fields": [{"name": "id", "type": "BIGINT"}],
         "configuration": {"primary_key": ["id"]}},
        {"specifier": {"snowflake.table": "two"}, "schema_fields": [{"name": "at", "type": "TIMESTAMP"}],
         "configuration": null},
        {"specifier": {"snowflake.table": "a<b"}, "schema_fields": [], "configuration": null}]})"));
  // The data plane is called with the grant of that request.
  EXPECT_EQ(requests[2].header.Get("Authorization"), "Bearer dp-token-0001");
  // The mappings keep the stream ids written in the document.
  EXPECT_EQ(Body(requests[3])["stream_mappings"], Json::parse(R"([
      {"stream_id": "s-1", "external_resource_specifier": {"snowflake.table": "one"}},
      {"stream_id": "s-2", "external_resource_specifier": {"snowflake.table": "two"}},
      {"stream_id": "s-3", "external_resource_specifier": {"snowflake.table": "a<b"}}])"));
  // The fake now holds one resource for each mapping.
  EXPECT_EQ(m.platform.External().Resources("snowflake").size(), 3u);
  // YAML output starts with the id, then the name.
  EXPECT_TRUE(outcome.out.starts_with("id: conn-0001\nname: warehouse\n")) << outcome.out;
}

// The platform's message is shown, its escape sequences not obeyed.
TEST(ConnectionApplyE2E, SinkWithAFailedResourceReportsEveryResultAndMakesNoConnection) {
  Machine m;
  // Only the resource with the table "two" fails. Its message ends in an escape byte.
  m.platform.External().FailResource({{"snowflake.table", "two"}}, "permission denied on schema PUBLIC\x1b[2J");
  const Outcome outcome = Apply(m, kSinkDocument);
  // One failed resource fails the whole run.
  EXPECT_EQ(outcome.status, 1);
  // All three results are reported, including the one after the failure. The escape byte is
  // printed as the text \x1b, not sent raw.
  EXPECT_EQ(outcome.err.substr(0, outcome.err.find("Error:")),
            "Resource already existed or was successfully created: {\"snowflake.table\":\"one\"}\n"
            "error ensuring external resource {\"snowflake.table\":\"two\"}:\npermission denied on schema "
            "PUBLIC\\x1b[2J\n"
            "Resource already existed or was successfully created: {\"snowflake.table\":\"a\\u003cb\"}\n");
  // stdout carries one summary line, not the platform's message.
  EXPECT_EQ(outcome.out, "Error: error ensuring external resource state, check output for details\n");
  // The connection is never created.
  EXPECT_EQ(Lines(m.Requests()), (std::vector<std::string>{kFirstPage, kResourcesToken, kResources}));
  // What was created before the failure stays.
  EXPECT_EQ(m.platform.External().Resources("snowflake").size(), 2u);
}

TEST(ConnectionApplyE2E, FailuresOfThePlatformEndTheRunAsTheyCame) {
  // method and pattern choose the route that fails once. error is the expected "status: message"
  // text.
  struct Case {
    std::string name;
    std::string method, pattern;
    std::string document;
    std::string error;
  };
  // The source document reaches the listing. The sink document goes through grant, data plane and
  // create, with no stream requests in between.
  const std::vector<Case> cases = {
      {"Listing", "GET", "/v1alpha2/connections", kSourceDocument, "500: listing down"},
      {"Grant", "POST", "/v1alpha2/external/create-resources/token", kSinkDocument, "500: no grant"},
      {"DataPlane", "POST", "/v1alpha2/external/create-resources", kSinkDocument, "500: data plane down"},
      {"Create", "POST", "/v1alpha2/connections", kSinkDocument, "500: refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    // The message is what follows the first space. For example, "500: listing down" gives "listing
    // down", and the 500 is passed separately.
    const std::string message = c.error.substr(c.error.find(' ') + 1);
    m.platform.Faults().FailNext(c.method, c.pattern, ErrorReply(500, message, core::Time{}));
    const Outcome outcome = Apply(m, c.document);
    EXPECT_EQ(outcome.status, 1);
    // These failures are printed as the platform gave them, with no prefix of the program's own.
    EXPECT_EQ(outcome.out, "Error: " + c.error + "\n");
    // Whichever step failed, nothing was stored.
    EXPECT_EQ(m.platform.Connections().Size(), 0u);
  }

  Machine m;
  // A connection named cdc already exists, so apply ends in a PATCH. That PATCH is made to fail
  // with 409.
  m.platform.Connections().Insert({{"id", "conn-x"}, {"name", "cdc"}, {"connector", "mysql-cdc"}, {"type", "source"}});
  m.platform.Faults().FailNext("PATCH", "/v1alpha2/connections/{id}", ErrorReply(409, "busy", core::Time{}));
  const Outcome outcome = Apply(m, kSourceDocument);
  EXPECT_EQ(outcome.status, 1);
  // An update failure, unlike the failures above, gets the prefix "error updating connection:".
  EXPECT_EQ(outcome.out, "Error: error updating connection: 409: busy\n");
}

struct FileRefusal {
  // Used as the test's name and handed to ExpectRefused with the arguments and error.
  std::string name;
  std::vector<std::string> args;  // after "connection apply"
  std::string file;               // written to connection.yaml unless empty
  // The error text the run is expected to end with.
  std::string error;
};

// One instance per FileRefusal below.
class ApplyRefusal : public ::testing::TestWithParam<FileRefusal> {};

TEST_P(ApplyRefusal, EndsBeforeAnyRequest) {
  Machine m;
  // With no file text, nothing is written. The argument then names a missing file or a directory,
  // as the case needs.
  if (!GetParam().file.empty()) {
    // An empty file field already means "write nothing", so "<empty>" asks for a file of zero
    // bytes.
    testing::ScratchDir::Write(m.scratch.work + "/connection.yaml",
                               GetParam().file == "<empty>" ? "" : GetParam().file);
  }
  // Runs connection apply with the case's arguments and expects its error.
  ExpectRefused(m, {"connection", "apply"}, {{GetParam().name, GetParam().args, GetParam().error}});
  // Every refusal below comes before the connection listing, so reading and checking the document
  // send nothing.
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{});
}

// A valid mapping placed first, so the null entries after it report index 1. Indexes count from
// zero.
const std::string kMapping = R"(
        - stream_name: s
          external_resource_specifier: {table-name: t}
          fields: [{name: id, external_type: INT, velquarin_type: INTEGER}]
)";

// The cases cover argument count, reading the file, parsing YAML, decoding types and checking the
// spec. An empty file, a comment alone and document-end markers alone all give EOF. Type is
// matched case-sensitively, and a missing type shows as empty brackets.
INSTANTIATE_TEST_SUITE_P(
    ConnectionApplyE2E, ApplyRefusal,
    ::testing::Values(
        FileRefusal{"NoArgument", {}, "", "missing file to apply"},
        FileRefusal{"TwoArguments", {"connection.yaml", "other.yaml"}, "spec: {}", "too many arguments"},
        FileRefusal{"NoSuchFile", {"missing.yaml"}, "", "open missing.yaml: no such file or directory"},
        FileRefusal{"ADirectory", {"."}, "", "read .: is a directory"},
        FileRefusal{"EmptyFile", {"connection.yaml"}, "<empty>", "EOF"},
        FileRefusal{"OnlyAComment", {"connection.yaml"}, "# nothing here\n", "EOF"},
        FileRefusal{"OnlyDocumentEndMarkers", {"connection.yaml"}, "...\n# nothing here\n...\n", "EOF"},
        FileRefusal{"NotYaml", {"connection.yaml"}, "spec: [\n", "yaml: line 2: end of sequence flow not found"},
        FileRefusal{"WrongVersionType",
                    {"connection.yaml"},
                    "version: one\n",
                    "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `one` into int"},
        FileRefusal{"NoSpec",
                    {"connection.yaml"},
                    "version: 1\nresource: connection\n",
                    "invalid connection specification: missing spec"},
        FileRefusal{"NullSpec", {"connection.yaml"}, "spec: null\n", "invalid connection specification: missing spec"},
        FileRefusal{"TypeInCapitals",
                    {"connection.yaml"},
                    "spec: {name: n, connector: c, type: Source}\n",
                    "invalid connection type [Source]. Must be 'source' or 'sink'"},
        FileRefusal{"NoType",
                    {"connection.yaml"},
                    "spec: {name: n, connector: c}\n",
                    "invalid connection type []. Must be 'source' or 'sink'"},
        FileRefusal{"NullMapping",
                    {"connection.yaml"},
                    "spec:\n    name: n\n    type: sink\n    stream_mappings:" + kMapping + "        - null\n",
                    "invalid connection specification: stream_mappings[1] is null"},
        FileRefusal{"NullField",
                    {"connection.yaml"},
                    "spec:\n    name: n\n    type: source\n    stream_mappings:" + kMapping +
                        "        - stream_name: u\n          external_resource_specifier: {}\n"
                        "          fields: [{name: a, velquarin_type: INTEGER}, ~]\n",
                    "invalid connection specification: stream_mappings[1].fields[1] is null"}),
    [](const auto& info) { return info.param.name; });

// Two mappings of one stream that disagree are refused after the connection
// is looked up and before any stream is ensured.
TEST(ConnectionApplyE2E, OneStreamWithTwoSchemasIsRefusedBeforeAnyStreamRequest) {
  // Both mappings name s, one with INTEGER and one with BIGINT. These cannot be one stream.
  Machine m;
  const Outcome outcome =
      Apply(m, "spec:\n    name: n\n    type: source\n    stream_mappings:" + kMapping +
                   "        - stream_name: s\n          external_resource_specifier: {table-name: u}\n"
                   "          fields: [{name: id, external_type: INT, velquarin_type: BIGINT}]\n");
  EXPECT_EQ(outcome.status, 1);
  // Both schemas are printed, the later mapping's (BIGINT) first, followed by an empty line.
  EXPECT_EQ(outcome.out,
            "Error: error determining target streams: encountered two stream mappings with identical stream name, but "
            "different schema:\n"
            R"({"name":"s","schema_v2":{"fields":[{"kind":"physical","name":"id","type":"BIGINT"}]}})"
            "\n"
            R"({"name":"s","schema_v2":{"fields":[{"kind":"physical","name":"id","type":"INTEGER"}]}})"
            "\n\n");
  // Only the listing went out: the schemas are compared before any stream request.
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{kFirstPage});
}

// A document that scan wrote, applied back, gives the connection it describes,
// in either of scan's formats.
TEST(ConnectionApplyE2E, ScannedDocumentAppliedBackGivesTheConnectionItDescribes) {
  // What the fake's scan returns for mysql-cdc. The first table has a primary key; the second has
  // no configuration.
  const Json tables = Json::parse(R"([
    {"specifier": {"database-name": "shop", "table-name": "orders"},
     "schema_fields": [{"name": "id", "type": "INT"}, {"name": "note", "type": "VARCHAR"}],
     "configuration": {"primary_key": ["id"]}},
    {"specifier": {"database-name": "shop", "table-name": "users"},
     "schema_fields": [{"name": "name", "type": "TEXT"}, {"name": "active", "type": "BOOLEAN"}]}
  ])");
  // scan's YAML and JSON output must both apply back.
  for (const std::string format : {"yaml", "json"}) {
    SCOPED_TRACE(format);
    Machine m;
    m.platform.External().SetScanResult("mysql-cdc", tables);
    // --stream-prefix raw leads the stream names. Each --prop becomes a string property.
    const Outcome scanned = m.Run({"connection",  "scan",      "--name", "shop",     "--description",   "the shop",
                                   "--connector", "mysql-cdc", "--type", "source",   "--prop",          "hostname=db",
                                   "--prop",      "port=3306", "--prop", "ssl=true", "--stream-prefix", "raw",
                                   "-o",          format});
    ASSERT_TRUE(Succeeded(scanned));
    // scan's stdout is used unchanged as the document to apply.
    const Outcome applied = Apply(m, scanned.out, {"-o", "json"});
    ASSERT_TRUE(Succeeded(applied));

    // The id the platform gave the applied connection.
    const std::string id = JsonDocuments(applied.out).at(0)["id"];
    const Outcome got = m.Run({"connection", "get", id, "-o", "json"});
    ASSERT_TRUE(Succeeded(got));
    const Json connection = JsonDocuments(got.out).at(0);
    EXPECT_EQ(connection["name"], "shop");
    EXPECT_EQ(connection["description"], "the shop");
    EXPECT_EQ(connection["connector"], "mysql-cdc");
    EXPECT_EQ(connection["type"], "source");
    // All property values are strings, including "3306" and "true".
    EXPECT_EQ(connection["properties"], (Json{{"hostname", "db"}, {"port", "3306"}, {"ssl", "true"}}));

    // The names join the prefix, database and table with double underscores. Prefix raw, database
    // shop and table orders give raw__shop__orders.
    const Json orders = StoredStream(m, "raw__shop__orders");
    const Json users = StoredStream(m, "raw__shop__users");
    // The mappings keep scan's table order and point at the streams created by name.
    EXPECT_EQ(connection["stream_mappings"],
              (Json::array({{{"stream_id", orders["id"]},
                             {"external_resource_specifier", {{"database-name", "shop"}, {"table-name", "orders"}}}},
                            {{"stream_id", users["id"]},
                             {"external_resource_specifier", {{"database-name", "shop"}, {"table-name", "users"}}}}})));
    // The external types became velquarin types: INT as INTEGER and VARCHAR as STRING. The primary
    // key became a constraint.
    EXPECT_EQ(orders["schema_v2"], Json::parse(R"({"fields": [
        {"kind": "physical", "name": "id", "type": "INTEGER"}, {"kind": "physical", "name": "note", "type": "STRING"}],
        "constraints": {"primary_key": ["id"]}})"));
    // TEXT became STRING and BOOLEAN stayed. With no configuration there is no constraints key.
    EXPECT_EQ(users["schema_v2"], Json::parse(R"({"fields": [
        {"kind": "physical", "name": "name", "type": "STRING"},
        {"kind": "physical", "name": "active", "type": "BOOLEAN"}]})"));
  }
}

// Keys longer than YAML's limit of an implicit key, in the JSON that scan
// writes, are read back whole.
TEST(ConnectionApplyE2E, ScannedJsonWithLongKeysAppliesBack) {
  // 1500 characters, longer than YAML allows for an implicit key.
  const std::string longKey(1500, 'k');
  Machine m;
  // A third specifier key of that length sits beside the database and table names.
  m.platform.External().SetScanResult(
      "mysql-cdc", Json::array({{{"specifier", {{"database-name", "shop"}, {"table-name", "orders"}, {longKey, "x"}}},
                                 {"schema_fields", Json::array({{{"name", "id"}, {"type", "INT"}}})}}}));
  // The same long key also appears as a property name.
  const Outcome scanned = m.Run({"connection", "scan", "--name", "shop", "--connector", "mysql-cdc", "--type", "source",
                                 "--prop", longKey + "=v", "-o", "json"});
  ASSERT_TRUE(Succeeded(scanned));
  const Outcome applied = Apply(m, scanned.out, {"-o", "json"});
  ASSERT_TRUE(Succeeded(applied));

  const Json connection = JsonDocuments(applied.out).at(0);
  EXPECT_EQ(connection["properties"], (Json{{longKey, "v"}}));
  const Json& specifier = connection["stream_mappings"].at(0)["external_resource_specifier"];
  // The specifier keeps all three keys, so the long one was not dropped.
  EXPECT_EQ(specifier.size(), 3u) << specifier;
  // value() falls back to "" when the key is missing, which fails the comparison.
  EXPECT_EQ(specifier.value(longKey, ""), "x");
}

}  // namespace
}  // namespace velquarin::e2e
