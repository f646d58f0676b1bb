/*
 * Checks the plain-text connection formatters: the get format renders one connection as an
 * indented block of labels and values, and the list format renders a table whose header appears
 * once per format object. Each get test builds a Connection and passes it through Detail, which
 * captures the stream, then compares exact text, so any change to labels, column widths or line
 * order must be mirrored here. The parameterized suite keeps only the lines between the type line
 * and the properties line, isolating how stream id, stream mappings and the flat or V2 schema
 * decide what is shown there. Records that are not connections must be refused by both formats,
 * with nothing written.
 */
#include "v1alpha2/connection/format.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "sdk/service/v1alpha2/connection/connection.hpp"

namespace velquarin::v1alpha2::connection {
namespace {

namespace api = service::v1alpha2;
using api::connection::Connection;
using api::connection::StreamMapping;

// Dereferences the parse result unchecked, so every literal passed here must be a valid RFC 3339
// timestamp.
core::Time At(const char* text) { return *core::Time::ParseRFC3339(text); }

// Fills every field the get format prints, so the expected text below covers each line. Values are
// picked to show reordering and unit scaling.
Connection FullConnection() {
  Connection c;
  c.Id = "conn-1";
  c.Name = "orders-cdc";
  c.Description = "orders from the shop";
  c.Connector = "postgres-cdc";
  c.Type = "source";
  c.StreamID = "orders";
  // A mapping is set, but StreamID is also set, so the expected output has no stream mappings
  // block and this entry never appears.
  c.StreamMappings = {{.StreamID = "hidden", .ExternalResourceSpecifier = {{"t", "x"}}}};
  // A SchemaV2 makes the output show "fields" and "primary key fields" instead of the flat
  // "schema" block. The metadata field's Key is shown as "(from timestamp)" after its type.
  c.SchemaV2 = api::schema::SchemaV2{
      .Fields = {api::schema::PhysicalField{.Name = "id", .Type = "BIGINT"},
                 api::schema::ComputedField{.Name = "total", .Expression = "price * qty"},
                 api::schema::MetadataField{.Name = "ts", .Type = "TIMESTAMP_LTZ(3)", .Key = "timestamp"}},
      .Constraints = api::schema::Constraints{.PrimaryKey = {"id"}},
      .Watermarks = {}};
  // Inserted port first, yet the expected text lists hostname before port: properties come out in
  // key order.
  c.Properties = {{"database.port", "5432"}, {"database.hostname", "db.internal"}};
  c.TargetState = api::TargetObjectStateRunning;
  c.ActualState = api::ActualObjectStateRetrying;
  c.RequestedTasks = 3;
  c.ActualTasks = 2;
  c.RequestedTaskSize = "medium";
  // The fraction of a second is dropped in the output (10:00:00+02:00), and the +02:00 offset is
  // kept rather than converted to UTC.
  c.CreateTime = At("2024-03-01T10:00:00.75+02:00");
  c.UpdateTime = At("2024-03-02T08:30:00Z");
  c.LastActivatedTime = At("2024-03-02T08:00:00Z");
  c.LastRuntimeError = {.Message = "task restarted", .Timestamp = At("2024-03-02T08:29:59Z")};
  api::Metrics metrics;
  // Bytes are scaled by 1024 in the output: 2048 total bytes becomes "2.0 KB", while 512 per
  // second stays "512.0  B".
  metrics.Sources["orders"] = {
      .BytesInTotal = 2048, .BytesInPerSecond = 512, .RecordsInTotal = 100, .RecordsInPerSecond = 2};
  c.Metrics = metrics;
  return c;
}

// Fails the current test, but still returns whatever text was written, so the caller's comparison
// also reports the partial output.
std::string Detail(const Connection& c) {
  std::ostringstream out;
  PlainConnectionGetFormat format;
  auto done = format.Format(out, c);
  EXPECT_TRUE(done) << done.error().message();
  return out.str();
}

// LastActivatedTime is set in FullConnection but has no line in the expected text, and the missing
// ActualTaskSize shows as a dash.
TEST(PlainConnectionGetFormat, WritesEveryLineInOrder) {
  EXPECT_EQ(Detail(FullConnection()),
            "orders-cdc\n"
            "  id                       conn-1\n"
            "  description              orders from the shop\n"
            "  connector                postgres-cdc\n"
            "  type                     source\n"
            "  stream id                orders\n"
            "  fields\n"
            "    0  id                  BIGINT\n"
            "    1  total               price * qty\n"
            "    2  ts                  TIMESTAMP_LTZ(3) (from timestamp)\n"
            "  primary key fields\n"
            "    0                      id\n"
            "  properties\n"
            "    database.hostname      db.internal\n"
            "    database.port          5432\n"
            "  target state             RUNNING\n"
            "  actual state             RETRYING\n"
            "  requested tasks          3\n"
            "  actual tasks             2\n"
            "  requested task size      medium\n"
            "  actual task size         -\n"
            "  create time              2024-03-01T10:00:00+02:00\n"
            "  update time              2024-03-02T08:30:00Z\n"
            "  last runtime error\n"
            "    message                task restarted\n"
            "    timestamp              2024-03-02T08:29:59Z\n"
            "  metrics\n"
            "    orders                 2.0   records / 512.0  B per second | 100.0   records /   2.0 KB total\n");
}

// A default Connection prints an empty name line and dashes, states read UNKNOWN, task counts 0.
// The "schema" header still appears with no rows, and no "stream id" line is written at all.
TEST(PlainConnectionGetFormat, EmptyConnectionShowsDashes) {
  EXPECT_EQ(Detail(Connection{}),
            "\n"
            "  id                       -\n"
            "  description              -\n"
            "  connector                -\n"
            "  type                     -\n"
            "  schema\n"
            "  properties               -\n"
            "  target state             UNKNOWN\n"
            "  actual state             UNKNOWN\n"
            "  requested tasks          0\n"
            "  actual tasks             0\n"
            "  requested task size      -\n"
            "  actual task size         -\n"
            "  create time              -\n"
            "  update time              -\n"
            "  last runtime error       -\n"
            "  metrics                  -\n");
}

// The lines between "type" and "properties": the stream and schema blocks.
struct MiddleCase {
  // Becomes the test name suffix through the name generator passed to the instantiation.
  std::string name;
  // Applied to a Connection that already has Type "sink", so the type line can be found in the
  // output.
  std::function<void(Connection&)> change;
  // Exact text expected between the end of the type line and the start of the properties line.
  std::string middle;
};

class StreamAndSchemaBlocks : public ::testing::TestWithParam<MiddleCase> {};

TEST_P(StreamAndSchemaBlocks, StandBetweenTheTypeAndTheProperties) {
  Connection c;
  c.Type = "sink";
  GetParam().change(c);
  const std::string text = Detail(c);
  const std::string typeLine = "  type                     sink\n";
  // The type line is searched for verbatim, so a change to the label column width breaks the
  // lookup before the comparison.
  const auto begin = text.find(typeLine);
  // Matches "  properties " with a trailing space, which fits both the dash form and the block
  // header padded to the value column.
  const auto end = text.find("  properties ");
  ASSERT_NE(begin, std::string::npos) << text;
  ASSERT_NE(end, std::string::npos) << text;
  // The length is the distance from the end of the type line to the properties line; both
  // positions were checked above, so the subtraction cannot wrap.
  EXPECT_EQ(text.substr(begin + typeLine.size(), end - begin - typeLine.size()), GetParam().middle);
}

// The specifier keys are given as table then database, but the expected text lists database first:
// keys come out sorted.
const codec::List<std::optional<StreamMapping>> kTwoMappings = {
    {.StreamID = "s1", .ExternalResourceSpecifier = {{"table", "t1"}, {"database", "d"}}},
    {.StreamID = "s2", .ExternalResourceSpecifier = {{"table", "t2"}}}};

// Each case changes one aspect of the connection. The name lambda turns the case name into the
// test name, so names must stay unique and use only identifier characters.
INSTANTIATE_TEST_SUITE_P(
    Variants, StreamAndSchemaBlocks,
    ::testing::Values(
        MiddleCase{"NoStreamNoMappings", [](Connection&) {}, "  schema\n"},
        MiddleCase{"EmptyMappingsStillShown", [](Connection& c) { c.StreamMappings.MarkPresent(); },
                   "  stream mappings\n  schema\n"},
        MiddleCase{"Mappings", [](Connection& c) { c.StreamMappings = kTwoMappings; },
                   "  stream mappings\n"
                   "    stream id              s1\n"
                   "    external resource specifier\n"
                   "      database             d\n"
                   "      table                t1\n"
                   "\n"
                   "    stream id              s2\n"
                   "    external resource specifier\n"
                   "      table                t2\n"
                   "  schema\n"},
        MiddleCase{"StreamIdHidesMappings",
                   [](Connection& c) {
                     // With a stream id set, only the stream id line appears and the two mappings
                     // are not printed.
                     c.StreamID = "s0";
                     c.StreamMappings = kTwoMappings;
                   },
                   "  stream id                s0\n  schema\n"},
        MiddleCase{
            "NullMappingPrintsNothingButCounts",
            [](Connection& c) {
              // A null entry writes no lines but still adds the blank separator before the next
              // mapping, so the output begins with an empty line after the header.
              c.StreamMappings = {std::nullopt, StreamMapping{.StreamID = "s2", .ExternalResourceSpecifier = {}}};
            },
            "  stream mappings\n"
            "\n"
            "    stream id              s2\n"
            "    external resource specifier\n"
            "  schema\n"},
        MiddleCase{"NullFlatFieldPrintsNothingButCounts",
                   [](Connection& c) {
                     // The null field is skipped, but indexes follow list positions, so the rows
                     // are numbered 0 and 2.
                     c.Schema = {api::schema::FlatField{.Name = "a", .Type = "STRING"}, std::nullopt,
                                 api::schema::FlatField{.Name = "c", .Type = "INT"}};
                   },
                   "  schema\n    0  a                   STRING\n    2  c                   INT\n"},
        MiddleCase{"FlatSchema",
                   [](Connection& c) {
                     c.Schema = {{.Name = "a", .Type = "STRING"}, {.Name = "b", .Type = "INT"}};
                   },
                   "  schema\n    0  a                   STRING\n    1  b                   INT\n"},
        MiddleCase{"V2WithoutConstraints",
                   [](Connection& c) {
                     // The flat schema set here never appears: once SchemaV2 is present it alone
                     // decides the block.
                     c.Schema = {{.Name = "flat", .Type = "STRING"}};
                     // A SchemaV2 without Constraints prints "primary key fields" followed by a
                     // dash.
                     c.SchemaV2 = api::schema::SchemaV2{};
                     c.SchemaV2->Fields.push_back(api::schema::PhysicalField{.Name = "id", .Type = "BIGINT"});
                   },
                   "  fields\n    0  id                  BIGINT\n  primary key fields       -\n"},
        MiddleCase{"V2WithEmptyPrimaryKey",
                   [](Connection& c) {
                     c.SchemaV2 = api::schema::SchemaV2{};
                     // Present but empty Constraints give the same dash as absent ones, and an
                     // empty field list leaves just the "fields" header.
                     c.SchemaV2->Constraints.emplace();
                   },
                   "  fields\n  primary key fields       -\n"}),
    [](const auto& info) { return info.param.name; });

// An empty task size is shown as a dash, like an unset one, while a set actual task size is
// printed as given.
TEST(PlainConnectionGetFormat, EmptyTaskSizeIsADash) {
  Connection c;
  c.RequestedTaskSize = "";
  c.ActualTaskSize = "large";
  const std::string text = Detail(c);
  EXPECT_NE(text.find("  requested task size      -\n  actual task size         large\n"), std::string::npos) << text;
}

// Both formats take a type-erased record, so they must check its kind at run time. Any other codec
// record is refused with ErrWrongType.
TEST(PlainConnectionFormats, RefuseOtherRecords) {
  struct NotAConnection {
    std::string Id;
    static constexpr auto Codec() {
      return codec::Record("test.NotAConnection", codec::Field("id", &NotAConnection::Id));
    }
  };
  PlainConnectionGetFormat get;
  PlainConnectionListFormat list;
  for (formats::OutputFormat* format :
       {static_cast<formats::OutputFormat*>(&get), static_cast<formats::OutputFormat*>(&list)}) {
    std::ostringstream out;
    const auto done = format->Format(out, NotAConnection{"conn-1"});
    ASSERT_FALSE(done);
    // The error text names the connection formatter and is the same for get and list.
    EXPECT_EQ(done.error().message(), "wrong type for connection formatter");
    EXPECT_TRUE(done.error().Is(ErrWrongType));
    // Nothing may be written before the type check fails.
    EXPECT_EQ(out.str(), "");
  }
}

// The header is written on the first Format call only. Columns are padded to fixed widths, id 11,
// name 25, connector and type 13, create time 30, and longer values are never cut.
TEST(PlainConnectionListFormat, WritesTheHeaderOnceThenOneRowPerConnection) {
  PlainConnectionListFormat format;
  std::ostringstream out;
  Connection first = FullConnection();
  Connection second;
  // At 15 characters this fills its 11-wide column, and a single space follows before the name
  // starts.
  second.Id = "conn-0000000002";  // longer than its column: the rest moves right
  // The width counts characters, not bytes: the two-byte ß takes one column, so the name is padded
  // with 11 spaces to 25.
  second.Name = "ß-unicode-name";
  second.Connector = "kafka";
  second.Type = "sink";
  // An unset update time prints the zero time 0001-01-01T00:00:00Z, not the dash used by the get
  // format.
  second.CreateTime = At("2024-01-02T03:04:05-05:30");
  ASSERT_TRUE(format.Format(out, first));
  ASSERT_TRUE(format.Format(out, second));
  EXPECT_EQ(out.str(),
            "id         name                     connector    type         create time                   update time\n"
            "conn-1     orders-cdc               postgres-cdc source       2024-03-01T10:00:00+02:00     "
            "2024-03-02T08:30:00Z\n"
            "conn-0000000002 ß-unicode-name           kafka        sink         2024-01-02T03:04:05-05:30     "
            "0001-01-01T00:00:00Z\n");

  // A new format starts its own table.
  PlainConnectionListFormat again;
  std::ostringstream fresh;
  // The header state lives in each format object, so a fresh object writes the header again.
  ASSERT_TRUE(again.Format(fresh, second));
  EXPECT_TRUE(fresh.str().starts_with("id         name ")) << fresh.str();
}

}  // namespace
}  // namespace velquarin::v1alpha2::connection
