// The stream commands of the built program against the stateful fake platform.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "machine.hpp"

namespace velquarin::e2e {
namespace {

using velquarin::testing::ParseQuery;
using velquarin::testing::Query;

// The error text the program is expected to report when writing to its standard output fails for
// lack of space. The tests below point stdout at the full device to cause it, and accept it with
// or without an "Error: " prefix.
constexpr const char* kFull = "write /dev/stdout: no space left on device";

// A stream with every part of a v2 schema, times in two zones.
const Json kOrders = Json::parse(R"json({
  "id": "str-orders",
  "name": "orders",
  "description": "orders <placed> & paid",
  "type": "append",
  "schema_v2": {
    "fields": [
      {"kind": "physical", "name": "id", "type": "BIGINT"},
      {"kind": "computed", "name": "total", "expression": "price * qty"},
      {"kind": "metadata", "name": "ts", "type": "TIMESTAMP_LTZ(3)", "key": "timestamp"}
    ],
    "constraints": {"primary_key": ["id", "region"]},
    "watermarks": [{"name": "ts", "expression": "ts - INTERVAL '5' SECOND"}]
  },
  "partition_key": ["region"],
  "properties": {"retention.ms": "604800000", "cleanup": "compact"},
  "create_time": "2024-03-01T09:00:00Z",
  "update_time": "2024-03-01T10:30:00+01:00"
})json");

// A stream of the flat schema, never updated (zero update time).
const Json kLegacy = Json::parse(R"({
  "id": "str-legacy",
  "name": "legacy",
  "schema": [{"name": "id", "type": "INT"}, {"name": "note", "type": "STRING"}],
  "partition_key": ["id"],
  "watermark": "ts",
  "create_time": "2023-12-31T23:59:59-05:00",
  "update_time": "0001-01-01T00:00:00Z"
})");

// The fake platform starts with `count` streams, named stream-0001 upward. For example, Seeded(2)
// lets DeleteConfirmsWithTheId delete stream-0001 and then still find stream-0002.
PlatformOptions Seeded(int count) {
  PlatformOptions options;
  options.seed = count;
  return options;
}

// Parses a recorded request's raw query text into a Query. Tests can then compare keys and values,
// or find one key, instead of matching the exact query string.
Query QueryOf(const RecordedRequest& request) { return ParseQuery(request.query); }

// One create run must produce exactly one POST that carries every schema flag inside schema_v2.
// The stray positional argument is accepted and never sent. The fake hands out ids in order, so
// the first stream created here is stream-0001 and the second is stream-0002.
TEST(StreamE2E, CreateSendsTheSchemaFlagsInOneRequest) {
  Machine m;
  // Each flag maps onto the body. --field becomes a physical field and --field-computed a computed
  // one with its expression. "--partition-key id,region" is split at the comma into two entries,
  // and --prop key=value goes into properties.
  const Outcome plain = m.Run({"stream", "create", "ignored-argument", "--name", "orders", "--description", "d",
                               "--field", "id=BIGINT", "--field-computed", "total=price * qty", "--primary-key", "id",
                               "--watermark", "ts=ts", "--partition-key", "id,region", "--prop", "retention=7d"});
  ASSERT_TRUE(Succeeded(plain));
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, "Created stream orders (stream-0001)\n");

  // Lines renders each recorded request as "METHOD path?query", so the exact request sequence,
  // query included, is compared in one assertion.
  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests), std::vector<std::string>{"POST /v1alpha2/streams?response_schema_v=v2"});
  const RecordedRequest& create = requests[0];
  // Compared byte for byte, so the key order (name, description, schema_v2, partition_key,
  // properties) and the absence of spaces are part of what is checked.
  EXPECT_EQ(create.body, R"({"name":"orders","description":"d","schema_v2":{"fields":[)"
                         R"({"kind":"physical","name":"id","type":"BIGINT"},)"
                         R"({"kind":"computed","name":"total","expression":"price * qty"}],)"
                         R"("constraints":{"primary_key":["id"]},"watermarks":[{"name":"ts","expression":"ts"}]},)"
                         R"("partition_key":["id","region"],"properties":{"retention":"7d"}})");
  // A create carries a body, so both Content-Type and Accept are JSON. The same bearer token and
  // user agent appear on every platform request.
  EXPECT_EQ(create.header.Get("Content-Type"), "application/json");
  EXPECT_EQ(create.header.Get("Accept"), "application/json");
  EXPECT_EQ(create.header.Get("Authorization"), kBearer);
  EXPECT_EQ(create.header.Get("User-Agent"), kUserAgent);

  // The alias, and the created stream through the JSON format.
  const Outcome json = m.Run({"stream", "new", "--name", "clicks", "--field", "url=STRING", "-o", "json"});
  // "new" is an alias of create. With -o json the created stream is printed as one document, not
  // wrapped in an array.
  ASSERT_TRUE(Succeeded(json));
  const auto docs = JsonDocuments(json.out);
  ASSERT_EQ(docs.size(), 1u) << json.out;
  EXPECT_EQ(docs[0]["id"], "stream-0002");
  EXPECT_EQ(docs[0]["schema_v2"]["fields"][0]["name"], "url");
}

// Each case must fail with its own argument message rather than the error that reading the missing
// configuration file would give. The checks therefore run before the configuration is loaded.
TEST(StreamE2E, CreateChecksComeBeforeTheConfiguration) {
  Machine m;
  // A configuration file that cannot be read would be the error if it were read.
  ExpectRefused(m, {"stream", "create", "--conf-file", "/no/such/config"},
                {
                    {"no field", {"--name", "orders"}, "at least one field must be defined"},
                    {"no field, other schema flags",
                     {"--name", "orders", "--watermark", "ts=ts", "--primary-key", "id"},
                     "at least one field must be defined"},
                    {"no name", {"--field", "id=INT"}, "stream name is required"},
                });
  // A refused command never reaches the platform.
  EXPECT_TRUE(m.Requests().empty());
}

// One get case: its name becomes the test-name suffix, the stream is inserted into the fake as
// stored JSON, and the view is the exact stdout expected.
struct GetCase {
  const char* name;
  Json stream;
  std::string view;
};

class StreamGet : public ::testing::TestWithParam<GetCase> {};

TEST_P(StreamGet, ShowsThePlainView) {
  Machine m;
  // Insert keeps an "id" the stored JSON already has (str-orders, str-legacy) and returns it. That
  // id is what the get command is given.
  const std::string id = m.platform.Streams().Insert(GetParam().stream);
  const Outcome outcome = m.Run({"stream", "get", id});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, GetParam().view);
  const auto requests = m.Requests();
  // A single GET asks for the v2 schema response, even for a stream stored with only the flat
  // schema.
  ASSERT_EQ(Lines(requests), std::vector<std::string>{"GET /v1alpha2/streams/" + id + "?response_schema_v=v2"});
  EXPECT_EQ(requests[0].header.Get("Accept"), "application/json");
  // A GET has no body, so no Content-Type header is sent.
  EXPECT_EQ(requests[0].header.Get("Content-Type"), "");
}

// Missing description or type prints "-". So does an empty section, on its heading line, and so
// does the zero time "0001-01-01T00:00:00Z". Times are printed as stored, each in its own zone.
// Properties appear sorted by key. A metadata field shows its key as "(from timestamp)", a
// computed field shows its expression, and flat-schema streams use "schema", "partition key" and a
// single "watermark" line.
INSTANTIATE_TEST_SUITE_P(
    Views, StreamGet,
    ::testing::Values(GetCase{"WithSchemaV2", kOrders,
                              "orders\n"
                              "  id                       str-orders\n"
                              "  description              orders <placed> & paid\n"
                              "  type                     append\n"
                              "  fields\n"
                              "    0  id                  BIGINT\n"
                              "    1  total               price * qty\n"
                              "    2  ts                  TIMESTAMP_LTZ(3) (from timestamp)\n"
                              "  partition key fields\n"
                              "    0                      region\n"
                              "  primary key fields\n"
                              "    0                      id\n"
                              "    1                      region\n"
                              "  watermarks\n"
                              "    0  ts                  ts - INTERVAL '5' SECOND\n"
                              "  properties\n"
                              "    cleanup                compact\n"
                              "    retention.ms           604800000\n"
                              "  create time              2024-03-01T09:00:00Z\n"
                              "  update time              2024-03-01T10:30:00+01:00\n"},
                      GetCase{"WithoutSchemaV2", kLegacy,
                              "legacy\n"
                              "  id                       str-legacy\n"
                              "  description              -\n"
                              "  type                     -\n"
                              "  schema\n"
                              "    0  id                  INT\n"
                              "    1  note                STRING\n"
                              "  partition key\n"
                              "    0                      id\n"
                              "  watermark                ts\n"
                              "  properties               -\n"
                              "  create time              2023-12-31T23:59:59-05:00\n"
                              "  update time              -\n"},
                      GetCase{"SchemaV2WithoutKeysOrWatermarks",
                              {{"id", "str-bare"},
                               {"name", "bare"},
                               {"schema_v2", {{"fields", {{{"kind", "physical"}, {"name", "a"}, {"type", "INT"}}}}}},
                               {"create_time", "0001-01-01T00:00:00Z"},
                               {"update_time", "0001-01-01T00:00:00Z"}},
                              "bare\n"
                              "  id                       str-bare\n"
                              "  description              -\n"
                              "  type                     -\n"
                              "  fields\n"
                              "    0  a                   INT\n"
                              "  partition key fields     -\n"
                              "  primary key fields       -\n"
                              "  watermarks               -\n"
                              "  properties               -\n"
                              "  create time              -\n"
                              "  update time              -\n"}),
    [](const auto& info) { return info.param.name; });

// What an update sends: a GET only when the schema must be merged, then the
// PATCH with the whole request.
struct UpdateCase {
  // Used as the test-name suffix.
  const char* name;
  // The stream as stored in the fake before the update runs.
  Json stored;
  // Arguments appended after "stream update <id>".
  std::vector<std::string> flags;
  // Whether a GET of the stored stream is expected before the PATCH.
  bool reads;
  // The exact PATCH body expected.
  std::string body;
};

class StreamUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(StreamUpdate, SendsTheMergedRequest) {
  const UpdateCase& c = GetParam();
  Machine m;
  const std::string id = m.platform.Streams().Insert(c.stored);
  std::vector<std::string> args = {"stream", "update", id};
  // The flags go after the id, so every case shares the same command prefix.
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  const Outcome outcome = m.Run(args);
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.out, "Updated stream \"" + id + "\"\n");

  std::vector<std::string> want;
  // The read comes first when present. The PATCH is always the last request, which is why the body
  // check uses back().
  if (c.reads) want.push_back("GET /v1alpha2/streams/" + id + "?response_schema_v=v2");
  want.push_back("PATCH /v1alpha2/streams/" + id + "?response_schema_v=v2");
  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests), want);
  EXPECT_EQ(requests.back().body, c.body);
  EXPECT_EQ(requests.back().header.Get("Content-Type"), "application/json");
}

// kOrders' three fields as the program sends them back on a merge. The last piece needs the json
// delimiter because "TIMESTAMP_LTZ(3)" contains the sequence `)"`, which would end a plain R"(
// literal early.
const std::string kOrdersFields =
    R"({"kind":"physical","name":"id","type":"BIGINT"},)"
    R"({"kind":"computed","name":"total","expression":"price * qty"},)"
    R"json({"kind":"metadata","name":"ts","type":"TIMESTAMP_LTZ(3)","key":"timestamp"})json";

// Any schema flag (--watermark, --field, --primary-key) triggers a read, and the whole schema_v2
// is resent. Parts the flags do not name are copied from the stored stream, and parts they name
// replace it. An empty --primary-key sends "constraints":{}. A legacy stream has no schema_v2 to
// merge, so only the given fields go out. Plain fields need no read: an empty partition key is
// sent as [], a deleted property as null, and repeated --partition-key flags accumulate in order.
INSTANTIATE_TEST_SUITE_P(
    Merges, StreamUpdate,
    ::testing::Values(
        UpdateCase{"WatermarkKeepsTheStoredFieldsAndKey",
                   kOrders,
                   {"--watermark", "w=ts - INTERVAL '1' MINUTE"},
                   true,
                   R"({"id":"str-orders","schema_v2":{"fields":[)" + kOrdersFields +
                       R"(],"constraints":{"primary_key":["id","region"]},)"
                       R"("watermarks":[{"name":"w","expression":"ts - INTERVAL '1' MINUTE"}]}})"},
        UpdateCase{"FieldReplacesTheStoredFieldsKeepsKeyAndWatermarks",
                   kOrders,
                   {"--field", "a=INT"},
                   true,
                   R"({"id":"str-orders","schema_v2":{"fields":[{"kind":"physical","name":"a","type":"INT"}],)"
                   R"("constraints":{"primary_key":["id","region"]},)"
                   R"("watermarks":[{"name":"ts","expression":"ts - INTERVAL '5' SECOND"}]}})"},
        UpdateCase{"EmptyPrimaryKeyClearsTheStoredKey",
                   kOrders,
                   {"--primary-key", ""},
                   true,
                   R"({"id":"str-orders","schema_v2":{"fields":[)" + kOrdersFields +
                       R"(],"constraints":{},"watermarks":[{"name":"ts","expression":"ts - INTERVAL '5' SECOND"}]}})"},
        UpdateCase{"StoredWithoutSchemaV2SendsTheGivenSchemaAlone",
                   kLegacy,
                   {"--field", "a=INT"},
                   true,
                   R"({"id":"str-legacy","schema_v2":{"fields":[{"kind":"physical","name":"a","type":"INT"}]}})"},
        UpdateCase{"EmptyPartitionKeyIsSentPresent",
                   kOrders,
                   {"--partition-key", ""},
                   false,
                   R"({"id":"str-orders","partition_key":[]})"},
        UpdateCase{"DeletedPropertyIsSentAsNull",
                   kOrders,
                   {"--delete-prop", "cleanup"},
                   false,
                   R"({"id":"str-orders","properties":{"cleanup":null}})"},
        UpdateCase{"PlainFieldsNeedNoRead",
                   kOrders,
                   {"--name", "orders-v2", "--description", "new", "--prop", "a=1", "--partition-key", "id",
                    "--partition-key", "region"},
                   false,
                   R"({"id":"str-orders","name":"orders-v2","description":"new","partition_key":["id","region"],)"
                   R"("properties":{"a":"1"}})"}),
    [](const auto& info) { return info.param.name; });

// Checks the fake's stored state after two updates, rather than the requests, to show what a
// partial PATCH leaves alone.
TEST(StreamE2E, UpdateKeepsWhatTheRequestLeavesOut) {
  Machine m;
  const std::string id = m.platform.Streams().Insert(kOrders);
  // An empty --watermark still reads the stored schema. It then resends that schema without a
  // watermarks key.
  ASSERT_TRUE(Succeeded(m.Run({"stream", "update", id, "--watermark", ""})));
  ASSERT_TRUE(Succeeded(m.Run({"stream", "update", id, "--delete-prop", "cleanup"})));
  const Json stored = *m.platform.Streams().Get(id);
  EXPECT_EQ(stored["schema_v2"]["fields"].size(), 3u);
  EXPECT_EQ(stored["schema_v2"]["constraints"]["primary_key"], Json::array({"id", "region"}));
  // An empty watermark list is left out of the schema sent, which replaces
  // the stored one whole.
  EXPECT_FALSE(stored["schema_v2"].contains("watermarks")) << stored.dump();
  // Neither update named the partition key, so the stored ["region"] is kept.
  EXPECT_EQ(stored["partition_key"], Json::array({"region"}));
  // Deleting one property through null removes only that key.
  EXPECT_EQ(stored["properties"], Json({{"retention.ms", "604800000"}}));
}

// The missing configuration file is never reported. "nothing to update" is decided from the flags
// first. It is printed on stdout with exit status 1, and no request is made.
TEST(StreamE2E, UpdateWithNothingToChangeSendsNothing) {
  Machine m;
  const Outcome outcome = m.Run({"stream", "update", "str-orders", "--conf-file", "/no/such/config"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "Error: nothing to update\n");
  EXPECT_TRUE(m.Requests().empty());
}

// Four streams are listed with --size 3, so two pages and two requests are needed. The positional
// argument is ignored.
TEST(StreamE2E, ListFollowsEveryPage) {
  Machine m;
  // Copies of kOrders with the id erased get ids from the fake in order: stream-0001, stream-0002,
  // stream-0003.
  for (int i = 0; i < 3; ++i) {
    Json stream = kOrders;
    stream.erase("id");
    stream["name"] = "s" + std::to_string(i);
    m.platform.Streams().Insert(stream);
  }
  m.platform.Streams().Insert(kLegacy);
  const Outcome plain = m.Run({"stream", "list", "--size", "3", "ignored-argument"});
  ASSERT_TRUE(Succeeded(plain));
  EXPECT_EQ(plain.err, "");
  // Unlike get, the list prints the zero update time as stored, not as "-". An id longer than its
  // column just pushes the row along.
  EXPECT_EQ(plain.out,
            "id         name                     create time                   update time\n"
            "stream-0001 s0                       2024-03-01T09:00:00Z          2024-03-01T10:30:00+01:00\n"
            "stream-0002 s1                       2024-03-01T09:00:00Z          2024-03-01T10:30:00+01:00\n"
            "stream-0003 s2                       2024-03-01T09:00:00Z          2024-03-01T10:30:00+01:00\n"
            "str-legacy legacy                   2023-12-31T23:59:59-05:00     0001-01-01T00:00:00Z\n");

  const auto requests = m.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/v1alpha2/streams");
  // Every page asks for all four keys, empty ones with empty values.
  EXPECT_EQ(QueryOf(requests[0]),
            (Query{{"page_size", "3"}, {"page_token", ""}, {"response_schema_v", ""}, {"view", "basic"}}));
  // The second request must carry the non-empty token the first page returned.
  const auto token = velquarin::testing::QueryValue(QueryOf(requests[1]), "page_token");
  ASSERT_TRUE(token && !token->empty());
  EXPECT_EQ(QueryOf(requests[1]),
            (Query{{"page_size", "3"}, {"page_token", *token}, {"response_schema_v", ""}, {"view", "basic"}}));

  // One document per stream, never an array.
  const Outcome json = m.Run({"stream", "ls", "-o", "json"});
  ASSERT_TRUE(Succeeded(json));
  const auto docs = JsonDocuments(json.out);
  ASSERT_EQ(docs.size(), 4u) << json.out;
  EXPECT_EQ(docs[3]["id"], "str-legacy");
  // With 4 streams and a page size of 50 there is only one page, so the last request is the only
  // one this run made.
  EXPECT_EQ(QueryOf(m.Requests().back()).find("page_size")->second, "50");

  // The page size is the platform's 64-bit integer, passed on unchanged: the
  // platform, not the program, judges it.
  const Outcome wide = m.Run({"stream", "list", "--size", "2147483648"});
  EXPECT_EQ(wide.out, "Error: 400: invalid page_size\n");
  EXPECT_EQ(QueryOf(m.Requests().back()).find("page_size")->second, "2147483648");
}

// No header line even for plain output, and no empty array for JSON.
TEST(StreamE2E, EmptyListingPrintsNothing) {
  Machine m;
  for (const char* format : {"plain", "json", "yaml"}) {
    const Outcome outcome = m.Run({"stream", "list", "-o", format});
    EXPECT_TRUE(Succeeded(outcome)) << format;
    EXPECT_EQ(outcome.out, "") << format;
    EXPECT_EQ(outcome.err, "") << format;
  }
}

// A failing output ends the listing at once, for every format.
TEST(StreamE2E, ListStopsAtTheFirstFailedWrite) {
  // Three streams at --size 1 would take three pages. One request per format shows the program
  // stopped after the first page's write failed.
  Machine m(Seeded(3));
  for (const char* format : {"json", "yaml", "plain"}) {
    // Clears the recorded requests so each format's count starts from zero.
    m.platform.Server().ClearRequests();
    // Runs the program directly with stdout on the full device, where every write fails.
    const Outcome outcome =
        RunProgram({.args = {"stream", "list", "--size", "1", "-o", format}, .stdoutPath = Devices().full});
    EXPECT_EQ(outcome.status, 1) << format;
    // The error may come with the "Error: " prefix or as the bare message.
    EXPECT_TRUE(outcome.err.starts_with("Error: " + std::string(kFull) + "\n") ||
                outcome.err == std::string(kFull) + "\n")
        << format << ": " << outcome.err;
    EXPECT_EQ(m.Requests().size(), 1u) << format;
  }
}

TEST(StreamE2E, DeleteConfirmsWithTheId) {
  Machine m(Seeded(2));
  // "rm" is an alias of delete. The confirmation names the deleted id.
  const Outcome deleted = m.Run({"stream", "rm", "stream-0001"});
  ASSERT_TRUE(Succeeded(deleted));
  EXPECT_EQ(deleted.out, "Deleted stream stream-0001\n");
  EXPECT_EQ(Lines(m.Requests()), std::vector<std::string>{"DELETE /v1alpha2/streams/stream-0001"});
  // The stream is gone from the fake, not just acknowledged.
  EXPECT_FALSE(m.platform.Streams().Get("stream-0001"));

  // delete has no output flag.
  const Outcome flagged = m.Run({"stream", "delete", "stream-0002", "-o", "json"});
  // The -o flag is rejected as unknown, and stream-0002 is untouched.
  EXPECT_EQ(flagged.status, 1);
  EXPECT_TRUE(flagged.err.starts_with("Error: unknown shorthand flag: 'o' in -o\n")) << flagged.err;
  EXPECT_TRUE(m.platform.Streams().Get("stream-0002"));
}

// A clear first obtains a data-plane grant with the platform token, then makes the clear call with
// the grant's own token.
TEST(StreamE2E, ClearIsATokenCallThenADataPlaneCall) {
  Machine m(Seeded(1));
  const Outcome outcome = m.Run({"stream", "clear", "stream-0001"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.out, "Cleared stream stream-0001\n");
  const auto requests = m.Requests();
  ASSERT_EQ(Lines(requests), (std::vector<std::string>{"POST /v1alpha2/streams/stream-0001/clear/token",
                                                       "POST /v1alpha2/streams/stream-0001/clear"}));
  EXPECT_EQ(requests[0].header.Get("Authorization"), kBearer);
  // The token request carries no body.
  EXPECT_EQ(requests[0].body, "");
  // The grant's request text goes out byte for byte, with the grant's token.
  EXPECT_EQ(requests[1].header.Get("Authorization"), "Bearer dp-token-0001");
  EXPECT_EQ(requests[1].header.Get("Content-Type"), "application/json");
  // This body is the request text from the grant as the fake issued it, sent without re-encoding.
  EXPECT_EQ(requests[1].body, R"({"purpose":"clear","resource_id":"stream-0001","grant":1})");
  // The fake counts clear calls per stream, so this shows the call reached it exactly once.
  EXPECT_EQ(m.platform.Streams().Clears("stream-0001"), 1);

  // After the clear, the preview finds no records. Stdout stays empty, and the count still goes to
  // stderr.
  const Outcome after = m.Run({"stream", "preview", "stream-0001"});
  ASSERT_TRUE(Succeeded(after));
  EXPECT_EQ(after.out, "");
  EXPECT_EQ(after.err, "Records received:      0\n");
}

// The values the seeded stream-0001 returns in preview, in order, as the program must print them.
// 9007199254740993 is 2^53+1, which a double cannot hold exactly. 1e+21 and -0 keep their forms,
// the U+2028 escape stays escaped, and the last value is a bare JSON string.
const std::string kDefaultValues[] = {
    R"({"amount":9007199254740993,"id":1,"payload":"<b>hello</b> & welcome"})",
    R"({"amount":12345678901234567890,"id":2,"payload":"line\u2028break"})",
    R"({"amount":1,"big":123456789012345678901234567890,"id":3,"ratio":1e+21})",
    "{\"amount\":1e-7,\"bytes\":\"\uFFFD\",\"id\":4,\"zero\":-0}",
    R"("a bare text value")",
};

// The first n values, each followed by a newline. n must not exceed the five values above.
std::string ValueLines(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += kDefaultValues[i] + "\n";
  return text;
}

// No count prints all five. "-c 2" prints two. A count of 10 still prints five, because only five
// records exist. The received count on stderr matches what was written.
TEST(StreamE2E, PreviewWritesTheValuesAndCountsThem) {
  Machine m(Seeded(1));
  const struct {
    std::vector<std::string> flags;
    std::size_t lines;
  } cases[] = {{{}, 5}, {{"-c", "2"}, 2}, {{"--count", "5"}, 5}, {{"--count=10"}, 5}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"stream", "preview", "stream-0001"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const Outcome outcome = m.Run(args);
    ASSERT_TRUE(Succeeded(outcome));
    EXPECT_EQ(outcome.out, ValueLines(c.lines)) << ::testing::PrintToString(c.flags);
    EXPECT_EQ(outcome.err, "Records received:      " + std::to_string(c.lines) + "\n");
  }

  const auto requests = m.Requests();
  // Four runs, each with a token request and a GET: 8 requests.
  ASSERT_EQ(requests.size(), 8u);
  EXPECT_EQ(Lines({requests[0], requests[1]}),
            (std::vector<std::string>{"POST /v1alpha2/streams/stream-0001/preview/token",
                                      "GET /v1alpha2/streams/stream-0001/preview"}));
  const RecordedRequest& preview = requests[1];
  // Content-Type is sent even though the GET has no body.
  EXPECT_EQ(preview.body, "");  // only the token goes out
  EXPECT_EQ(preview.header.Get("Authorization"), "Bearer dp-token-0001");
  EXPECT_EQ(preview.header.Get("Accept"), "application/json");
  EXPECT_EQ(preview.header.Get("Content-Type"), "application/json");
  EXPECT_EQ(preview.header.Get("User-Agent"), kUserAgent);
}

// -v prints each whole record: _timestamp, key when the record has one, and value. The seeded
// timestamps step by 1000 ms.
TEST(StreamE2E, PreviewVerboseWritesWholeRecords) {
  Machine m(Seeded(1));
  const Outcome outcome = m.Run({"stream", "preview", "stream-0001", "-v"});
  ASSERT_TRUE(Succeeded(outcome));
  EXPECT_EQ(outcome.out, R"({"_timestamp":1709283600000,"key":{"id":1},"value":)" + kDefaultValues[0] + "}\n" +
                             R"({"_timestamp":1709283601000,"key":{"id":2},"value":)" + kDefaultValues[1] + "}\n" +
                             R"({"_timestamp":1709283602000,"value":)" + kDefaultValues[2] + "}\n" +
                             R"({"_timestamp":1709283603000,"value":)" + kDefaultValues[3] + "}\n" +
                             R"({"_timestamp":1709283604000,"key":"k5","value":)" + kDefaultValues[4] + "}\n");
  EXPECT_EQ(outcome.err, "Records received:      5\n");
}

TEST(StreamE2E, PreviewNumbersKeepTheirDigits) {
  Machine m(Seeded(1));
  // Minus one followed by 310 zeros, which is -10^310. That is past the largest double, about
  // 1.8e308, so it must be carried as text.
  const std::string wide = "-1" + std::string(310, '0');  // beyond the range of a double
  m.platform.Streams().SetPreviewRecords(
      "stream-0001",
      R"([{"_timestamp":1,"value":[9007199254740993,12345678901234567890,1.0,1e21,1e-7,-0,-0.0,0.1,1E+2,)" + wide +
          "]}]");
  const Outcome outcome = m.Run({"stream", "preview", "stream-0001"});
  ASSERT_TRUE(Succeeded(outcome));
  // Traced through: 1.0 becomes 1, 1e21 becomes 1e+21, -0.0 becomes -0, 1E+2 becomes 100, and the
  // wide integer is unchanged.
  EXPECT_EQ(outcome.out, "[9007199254740993,12345678901234567890,1,1e+21,1e-7,-0,-0,0.1,100," + wide + "]\n");
}

// A record that repeats a key keeps its last value, and the records beside
// it keep every digit of their integers.
TEST(StreamE2E, PreviewIntegersKeepTheirDigitsBesideARepeatedKey) {
  // -9223372036854775809 is one below the smallest 64-bit signed integer, and 18446744073709551617
  // is 2^64+1, past the largest unsigned one. Both must survive as digits.
  const std::string exact =
      R"({"a":-9223372036854775809,"b":18446744073709551617,"c":123456789012345678901234567890123})";
  const std::string first = R"({"_timestamp":1,"value":)" + exact + "}";
  const struct {
    std::string name, records, out;
  } cases[] = {
      {"InTheValue", "[" + first + R"(,{"_timestamp":2,"value":{"d":1,"d":2}}])", exact + "\n{\"d\":2}\n"},
      {"InTheRecord", "[" + first + R"(,{"_timestamp":2,"value":{"d":1},"value":{"d":2}}])", exact + "\n{\"d\":2}\n"},
      {"TheTimeTwice", R"([{"_timestamp":5,"key":18446744073709551617,"_timestamp":1,"value":)" + exact + "}]",
       exact + "\n"},
  };
  for (const auto& c : cases) {
    // Names the failing case, since all cases share one loop.
    SCOPED_TRACE(c.name);
    // A fresh machine per case, so each run sees only its own preview records.
    Machine m(Seeded(1));
    m.platform.Streams().SetPreviewRecords("stream-0001", c.records);
    const Outcome outcome = m.Run({"stream", "preview", "stream-0001"});
    ASSERT_TRUE(Succeeded(outcome)) << outcome.out;
    EXPECT_EQ(outcome.out, c.out);
  }
  // In the "TheTimeTwice" records, _timestamp appears as 5 and then 1. The verbose view shows 1,
  // the last one.
  Machine m(Seeded(1));
  m.platform.Streams().SetPreviewRecords("stream-0001", cases[2].records);
  const Outcome verbose = m.Run({"stream", "preview", "stream-0001", "-v"});
  ASSERT_TRUE(Succeeded(verbose)) << verbose.out;
  EXPECT_EQ(verbose.out, R"({"_timestamp":1,"key":18446744073709551617,"value":)" + exact + "}\n");
}

TEST(StreamE2E, PreviewArgumentErrorsComeFirst) {
  Machine m(Seeded(1));
  // The file exists in the working directory, so the "-f" cases fail on argument rules and not on
  // a missing file.
  testing::ScratchDir::Write(m.scratch.work + "/xyz.yaml", "id: xyz\n");
  ExpectRefused(m, {"stream", "preview", "--conf-file", "/no/such/config"},
                {
                    {"two ids", {"a", "b"}, "wrong number of args"},
                    {"a file and no id", {"-f", "xyz.yaml"}, "wrong number of args"},
                    {"an id and a file", {"abc", "-f", "xyz.yaml"}, "only one resource id may be provided"},
                    {"a negative count", {"stream-0001", "-c", "-1"}, "count cannot be negative"},
                    {"nothing", {}, "no resource id given"},
                },
                "resource-files");
  EXPECT_TRUE(m.Requests().empty());
}

// A failed record write ends the preview with that error; nothing follows it.
TEST(StreamE2E, PreviewFailedWriteIsTheRunsError) {
  // The full device makes the first record write fail.
  Machine m(Seeded(1));
  const Outcome outcome = RunProgram({.args = {"stream", "preview", "stream-0001"}, .stdoutPath = Devices().full});
  EXPECT_EQ(outcome.status, 1);
  // The write error is followed by the usage text.
  EXPECT_TRUE(outcome.err.starts_with("Error: " + std::string(kFull) + "\nUsage:\n")) << outcome.err;
  // The received count is never printed after a failed write.
  EXPECT_EQ(outcome.err.find("Records received"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace velquarin::e2e
