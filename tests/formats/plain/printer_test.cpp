/*
 * Pins the exact text PlainPrinter writes for the detail view of a record. Each case runs a lambda
 * against a printer over a string stream and compares the whole output. The parameter suites share
 * one test body and differ only in their case lists, grouped by kind of value. Together they fix
 * the layout: a label indented two spaces and padded to 24 code points, nested rows indented
 * further but padded so their values start in the same column, and "-" for absent or empty values.
 * The plain tests cover call order, a failing stream, and the escaping of control characters in
 * texts.
 */
#include "formats/plain/printer.hpp"

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/output.hpp"

#include "sdk/service/v1alpha2/connection/connection.hpp"
#include "support/device_nodes.hpp"

namespace velquarin::formats::plain {
namespace {

namespace v1alpha2 = service::v1alpha2;
namespace schema = service::v1alpha2::schema;

// Builds the printer as a temporary over a fresh string stream and returns all it wrote, so each
// case sees only its own output; the lambda gets a const reference, so every printing method used
// below must be callable on a const printer.
std::string Print(const std::function<void(const PlainPrinter&)>& write) {
  std::ostringstream out;
  write(PlainPrinter{out});
  return out.str();
}

// One expected output; name becomes the test's suffix through each suite's name generator, so it
// must be unique within its suite and use only characters gtest accepts in test names.
struct LineCase {
  std::string name;
  std::function<void(const PlainPrinter&)> write;
  std::string want;
};

// gtest finds this by argument lookup to describe a failing parameter; without it the case would
// be dumped as raw bytes, which the std::function member makes unreadable.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// The fixture holds no state; all seven suites below instantiate this one parameterised test.
class PrinterLines : public ::testing::TestWithParam<LineCase> {};

// Compares the full string, trailing newline included, so one space too many or too few in the
// padding fails the case.
TEST_P(PrinterLines, WritesExactly) { EXPECT_EQ(Print(GetParam().write), GetParam().want); }

// Single-line values. A label is padded to 24 code points and followed by one space, so "id" gets
// 22 pad spaces plus the separator; a label of 24 or more is printed whole with just the one
// space. Empty strings and absent or empty optional strings print "-", while an optional integer
// holding zero prints 0. The largest uint64 prints all 20 digits.
INSTANTIATE_TEST_SUITE_P(
    Labels, PrinterLines,
    ::testing::Values(
        LineCase{"Name", [](auto& p) { p.Name("Connection c1"); }, "Connection c1\n"},
        LineCase{"None", [](auto& p) { p.None("id"); }, "  id                       -\n"},
        LineCase{"String", [](auto& p) { p.String("name", "orders"); }, "  name                     orders\n"},
        LineCase{"StringEmpty", [](auto& p) { p.String("name", ""); }, "  name                     -\n"},
        LineCase{"LabelOfExactWidth", [](auto& p) { p.String("abcdefghijklmnopqrstuvwx", "v"); },
                 "  abcdefghijklmnopqrstuvwx v\n"},
        LineCase{"LongLabelIsNotCut", [](auto& p) { p.String("a label longer than twenty-four", "v"); },
                 "  a label longer than twenty-four v\n"},
        // Padding counts code points: 5 and 2 of them here, not 7 and 6 bytes nor 4 cells.
        LineCase{"NonAsciiLabel", [](auto& p) { p.String("Größe", "groß"); }, "  Größe                    groß\n"},
        LineCase{"WideLabel", [](auto& p) { p.String("名前", "値"); }, "  名前                       値\n"},
        LineCase{"StringPtrAbsent", [](auto& p) { p.StringPtr("description", std::nullopt); },
                 "  description              -\n"},
        LineCase{"StringPtrEmpty", [](auto& p) { p.StringPtr("description", std::string()); },
                 "  description              -\n"},
        LineCase{"StringPtr", [](auto& p) { p.StringPtr("description", std::string("a & b")); },
                 "  description              a & b\n"},
        LineCase{"Int", [](auto& p) { p.Int("tasks", -3); }, "  tasks                    -3\n"},
        LineCase{"IntLarge", [](auto& p) { p.Int("tasks", std::uint64_t{18446744073709551615u}); },
                 "  tasks                    18446744073709551615\n"},
        LineCase{"IntPtrAbsent", [](auto& p) { p.IntPtr("tasks", std::optional<std::int32_t>()); },
                 "  tasks                    -\n"},
        LineCase{"IntPtrZero", [](auto& p) { p.IntPtr("tasks", std::optional<std::int64_t>(0)); },
                 "  tasks                    0\n"},
        LineCase{"BoolTrue", [](auto& p) { p.Bool("allow insecure", true); }, "  allow insecure           true\n"},
        LineCase{"BoolFalse", [](auto& p) { p.Bool("allow insecure", false); }, "  allow insecure           false\n"},
        LineCase{"TargetState", [](auto& p) { p.TargetState("target state", v1alpha2::TargetObjectStateStopped); },
                 "  target state             STOPPED\n"},
        LineCase{"ActualState", [](auto& p) { p.ActualState("actual state", v1alpha2::ActualObjectStateRetrying); },
                 "  actual state             RETRYING\n"}),
    [](const auto& info) { return info.param.name; });

// Times print in RFC 3339 form with the offset the time carries, and the zero time prints "-". In
// PlusTwoHours the 999999999 nanoseconds are dropped rather than rounded up to 12:20:31. The
// offset -(5 * 3600 + 1800) = -19800 seconds shows as -05:30, so 10:20:30 UTC becomes 04:50:30.
INSTANTIATE_TEST_SUITE_P(
    Times, PrinterLines,
    ::testing::Values(
        LineCase{"Zero", [](auto& p) { p.Time("create time", core::Time()); }, "  create time              -\n"},
        LineCase{"Utc", [](auto& p) { p.Time("create time", core::Time::FromUnix(1709288430)); },
                 "  create time              2024-03-01T10:20:30Z\n"},
        // The zone the time carries, whole seconds.
        LineCase{"PlusTwoHours",
                 [](auto& p) { p.Time("create time", core::Time::FromUnix(1709288430, 999999999, 7200)); },
                 "  create time              2024-03-01T12:20:30+02:00\n"},
        LineCase{"MinusFiveThirty",
                 [](auto& p) { p.Time("update time", core::Time::FromUnix(1709288430, 0, -(5 * 3600 + 1800))); },
                 "  update time              2024-03-01T04:50:30-05:30\n"}),
    [](const auto& info) { return info.param.name; });

// An empty list prints "-" on its label line; otherwise the label stands alone and each item
// follows on its own row, indented four spaces with its key padded to 22, so the value starts at
// column 27 like a single-line value (4 + 22 + 1 = 27).
INSTANTIATE_TEST_SUITE_P(
    Lists, PrinterLines,
    ::testing::Values(
        LineCase{"StringSliceEmpty", [](auto& p) { p.StringSlice("primary key", {}); },
                 "  primary key              -\n"},
        LineCase{"StringSlice",
                 [](auto& p) {
                   // Indices start at 0 and follow the given order; a space inside an item is
                   // printed as is.
                   p.StringSlice("primary key", {"id", "ré gion", "ts"});
                 },
                 "  primary key\n"
                 "    0                      id\n"
                 "    1                      ré gion\n"
                 "    2                      ts\n"},
        LineCase{"PropertiesEmpty", [](auto& p) { p.Properties("properties", {}); }, "  properties               -\n"},
        LineCase{"Properties",
                 [](auto& p) {
                   // Properties come out sorted by key, not in the given order:
                   // "bootstrap.servers" before "user", and "émoji" after both, since its first
                   // byte 0xC3 is above any ASCII letter.
                   p.Properties("properties", {{"user", "me"}, {"bootstrap.servers", "k:9092"}, {"émoji", "✓"}});
                 },
                 "  properties\n"
                 "    bootstrap.servers      k:9092\n"
                 "    user                   me\n"
                 "    émoji                  ✓\n"},
        LineCase{"WatermarksEmpty",
                 [](auto& p) { p.SchemaV2Watermarks("watermarks", std::vector<schema::Watermark>{}); },
                 "  watermarks               -\n"},
        LineCase{"WatermarksAbsent",
                 [](auto& p) { p.SchemaV2Watermarks("watermarks", std::optional<std::vector<schema::Watermark>>()); },
                 "  watermarks               -\n"},
        LineCase{"Watermarks",
                 [](auto& p) {
                   // Watermark rows use the schema layout: the index padded to two places plus a
                   // space, then the name padded to 19 code points plus a space, so the expression
                   // also starts at column 27; "zeitstempel_ü" pads by its 13 code points, not its
                   // 14 bytes.
                   p.SchemaV2Watermarks("watermarks", std::optional<std::vector<schema::Watermark>>(
                                                          {{.Name = "ts", .Expression = "ts - INTERVAL '5' SECOND"},
                                                           {.Name = "zeitstempel_ü", .Expression = "x > 0"}}));
                 },
                 "  watermarks\n"
                 "    0  ts                  ts - INTERVAL '5' SECOND\n"
                 "    1  zeitstempel_ü       x > 0\n"}),
    [](const auto& info) { return info.param.name; });

// Unlike the lists above, an empty schema prints its label line alone, with no "-".
INSTANTIATE_TEST_SUITE_P(
    Schemas, PrinterLines,
    ::testing::Values(
        LineCase{"FlatEmpty", [](auto& p) { p.Schema("schema", std::vector<schema::FlatField>{}); }, "  schema\n"},
        LineCase{"Flat",
                 [](auto& p) {
                   // Flat fields keep their given order; "straße" is padded by its six code
                   // points.
                   p.Schema("schema", std::vector<schema::FlatField>{{"id", "BIGINT"}, {"straße", "STRING"}});
                 },
                 "  schema\n"
                 "    0  id                  BIGINT\n"
                 "    1  straße              STRING\n"},
        // Absent entries print nothing but keep their index.
        LineCase{"FlatWithAbsentEntry",
                 [](auto& p) {
                   // Schema also takes a vector of shared pointers; a null entry is skipped
                   // without renumbering the entries after it.
                   std::vector<std::shared_ptr<schema::FlatField>> fields = {
                       nullptr, std::make_shared<schema::FlatField>(schema::FlatField{"id", "BIGINT"})};
                   p.Schema("schema", fields);
                 },
                 "  schema\n"
                 "    1  id                  BIGINT\n"},
        LineCase{"FlatTwoDigitIndex",
                 [](auto& p) {
                   // Eleven fields reach index 10, which fills the two-place index slot and leaves
                   // one space before the name, so names stay aligned from 0 through 10.
                   p.Schema("schema", std::vector<schema::FlatField>(11, {"f", "INT"}));
                 },
                 "  schema\n"
                 "    0  f                   INT\n    1  f                   INT\n    2  f                   INT\n"
                 "    3  f                   INT\n    4  f                   INT\n    5  f                   INT\n"
                 "    6  f                   INT\n    7  f                   INT\n    8  f                   INT\n"
                 "    9  f                   INT\n    10 f                   INT\n"},
        LineCase{"V2Empty", [](auto& p) { p.SchemaV2Fields("schema", std::vector<schema::FieldV2>{}); }, "  schema\n"},
        LineCase{"V2EachKind",
                 [](auto& p) {
                   // Each field kind has its own value text: a physical field shows its type, a
                   // computed field its expression with "&" and "<" printed literally, and a
                   // metadata field its type followed by "(from key)"; an empty key still prints
                   // "(from )" rather than "-".
                   p.SchemaV2Fields("schema",
                                    std::vector<schema::FieldV2>{
                                        schema::PhysicalField{.Name = "id", .Type = "BIGINT"},
                                        schema::ComputedField{.Name = "big", .Expression = "id > 10 & id < 99"},
                                        schema::MetadataField{.Name = "ts", .Type = "TIMESTAMP", .Key = "timestamp"},
                                        schema::MetadataField{.Name = "größe", .Type = "INT", .Key = ""}});
                 },
                 "  schema\n"
                 "    0  id                  BIGINT\n"
                 "    1  big                 id > 10 & id < 99\n"
                 "    2  ts                  TIMESTAMP (from timestamp)\n"
                 "    3  größe               INT (from )\n"}),
    [](const auto& info) { return info.param.name; });

// Stream mappings print no "-" when there are none. Each mapping gives a stream id row and a
// header for its specifier, whose entries sit two spaces further in and are sorted by key
// ("database" before "table"); a blank line separates mappings with none after the last, and an
// empty specifier leaves its header with no rows.
INSTANTIATE_TEST_SUITE_P(
    Mappings, PrinterLines,
    ::testing::Values(LineCase{"Empty",
                               [](auto& p) {
                                 p.StreamMappings("stream mappings",
                                                  std::vector<v1alpha2::connection::StreamMapping>{});
                               },
                               "  stream mappings\n"},
                      LineCase{"Two",
                               [](auto& p) {
                                 p.StreamMappings(
                                     "stream mappings",
                                     std::vector<v1alpha2::connection::StreamMapping>{
                                         {.StreamID = "s1",
                                          .ExternalResourceSpecifier = {{"table", "orders"}, {"database", "shop"}}},
                                         {.StreamID = "s2", .ExternalResourceSpecifier = {}}});
                               },
                               "  stream mappings\n"
                               "    stream id              s1\n"
                               "    external resource specifier\n"
                               "      database             shop\n"
                               "      table                orders\n"
                               "\n"
                               "    stream id              s2\n"
                               "    external resource specifier\n"}),
    [](const auto& info) { return info.param.name; });

// Designated initialisers must name the members in their declared order, or this does not compile.
v1alpha2::RuntimeError Failure(std::string message, core::Time timestamp) {
  return {.Message = std::move(message), .Timestamp = timestamp};
}

// A runtime error prints "-" when absent, when a null shared pointer, or when its message is empty
// and its time zero. Otherwise both rows appear even if one is empty: an empty message leaves the
// padded label with nothing after it, and a zero time prints 0001-01-01T00:00:00Z instead of the
// "-" a bare Time row gives.
INSTANTIATE_TEST_SUITE_P(
    RuntimeErrors, PrinterLines,
    ::testing::Values(
        LineCase{"Absent", [](auto& p) { p.RuntimeError("runtime error", std::optional<v1alpha2::RuntimeError>()); },
                 "  runtime error            -\n"},
        LineCase{"NullPointer",
                 [](auto& p) { p.RuntimeError("runtime error", std::shared_ptr<v1alpha2::RuntimeError>()); },
                 "  runtime error            -\n"},
        LineCase{"EmptyMessageAndZeroTime",
                 [](auto& p) { p.RuntimeError("runtime error", std::optional(Failure("", core::Time()))); },
                 "  runtime error            -\n"},
        LineCase{"EmptyMessage",
                 [](auto& p) {
                   // An offset of 3600 seconds moves 10:20:30 UTC to 11:20:30+01:00.
                   p.RuntimeError("runtime error",
                                  std::optional(Failure("", core::Time::FromUnix(1709288430, 0, 3600))));
                 },
                 "  runtime error\n"
                 "    message                \n"
                 "    timestamp              2024-03-01T11:20:30+01:00\n"},
        LineCase{"MessageWithZeroTime",
                 [](auto& p) { p.RuntimeError("runtime error", Failure("sink unreachable: <timeout>", core::Time())); },
                 "  runtime error\n"
                 "    message                sink unreachable: <timeout>\n"
                 "    timestamp              0001-01-01T00:00:00Z\n"}),
    [](const auto& info) { return info.param.name; });

// The arguments come rate first, then totals, while the initialiser follows the struct's member
// order; the calls below rely on the argument order.
v1alpha2::SourceMetrics Source(double recordsPerSecond, double bytesPerSecond, double records, double bytes) {
  return {.BytesInTotal = bytes,
          .BytesInPerSecond = bytesPerSecond,
          .RecordsInTotal = records,
          .RecordsInPerSecond = recordsPerSecond};
}
// Same argument order as Source, filling the outgoing fields.
v1alpha2::SinkMetrics Sink(double recordsPerSecond, double bytesPerSecond, double records, double bytes) {
  return {.BytesOutTotal = bytes,
          .BytesOutPerSecond = bytesPerSecond,
          .RecordsOutTotal = records,
          .RecordsOutPerSecond = recordsPerSecond};
}

// Both maps hold a "_total" entry, and they differ (11 records per second in sources, 5 in sinks),
// which is how the Connection case tells which total is shown.
v1alpha2::Metrics BusyMetrics() {
  v1alpha2::Metrics m;
  // Scaling worked through: 2048 bytes per second shows as 2.0 KB and 3 * 1024 * 1024 bytes as 3.0
  // MB, so bytes scale by 1024; 1500 records show as 1.5 K, so record counts scale by 1000.
  m.Sources = {{"orders", Source(10, 2048, 1500, 3 * 1024 * 1024)},
               {"_total", Source(11, 2560, 1600, 3 * 1024 * 1024)},
               {"customers", Source(1, 512, 100, 0)}};
  // Sink figures stay below both steps, so they print unscaled, as "1000.0  B" and "50.0".
  m.Sinks = {{"archive", Sink(5, 100, 50, 1000)}, {"_total", Sink(5, 100, 50, 1000)}};
  // Additional metrics print sorted by name in a general number form: 1.5e-5 as 1.5e-05 and 1e6 as
  // 1e+06.
  m.Additional = {{"ratio", 0.5}, {"lag", 1e6}, {"errors_per_second", 1.5e-5}};
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Metrics, PrinterLines,
    ::testing::Values(
        LineCase{"ConnectionAbsent", [](auto& p) { p.ConnectionMetrics(std::optional<v1alpha2::Metrics>()); },
                 "  metrics                  -\n"},
        LineCase{"ConnectionEmpty", [](auto& p) { p.ConnectionMetrics(v1alpha2::Metrics{}); }, "  metrics\n"},
        // Sources and sinks sorted together, then the total; the sinks' total wins.
        LineCase{"Connection", [](auto& p) { p.ConnectionMetrics(BusyMetrics()); },
                 "  metrics\n"
                 "    archive                5.0   records / 100.0  B per second |  50.0   records / 1000.0  B total\n"
                 "    customers              1.0   records / 512.0  B per second | 100.0   records /   0.0  B total\n"
                 "    orders                10.0   records /   2.0 KB per second |   1.5 K records /   3.0 MB total\n"
                 "    total                  5.0   records / 100.0  B per second |  50.0   records / 1000.0  B total\n"
                 "  additional metrics\n"
                 "    errors_per_second      1.5e-05\n"
                 "    lag                    1e+06\n"
                 "    ratio                  0.5\n"},
        LineCase{"PipelineAbsent", [](auto& p) { p.PipelineMetrics(static_cast<const v1alpha2::Metrics*>(nullptr)); },
                 "  input metrics            -\n"
                 "  output metrics           -\n"},
        LineCase{"PipelineEmpty", [](auto& p) { p.PipelineMetrics(v1alpha2::Metrics{}); },
                 "  input metrics\n"
                 "  output metrics\n"},
        LineCase{"Pipeline", [](auto& p) { p.PipelineMetrics(std::make_shared<v1alpha2::Metrics>(BusyMetrics())); },
                 "  input metrics\n"
                 "    customers              1.0   records / 512.0  B per second | 100.0   records /   0.0  B total\n"
                 "    orders                10.0   records /   2.0 KB per second |   1.5 K records /   3.0 MB total\n"
                 "    total                 11.0   records /   2.5 KB per second |   1.6 K records /   3.0 MB total\n"
                 "  output metrics\n"
                 "    archive                5.0   records / 100.0  B per second |  50.0   records / 1000.0  B total\n"
                 "    total                  5.0   records / 100.0  B per second |  50.0   records / 1000.0  B total\n"
                 "  additional metrics\n"
                 "    errors_per_second      1.5e-05\n"
                 "    lag                    1e+06\n"
                 "    ratio                  0.5\n"}),
    [](const auto& info) { return info.param.name; });

// Printf output lands between the other rows exactly where it was called, with no label padding
// added.
TEST(PlainPrinter, LinesFollowEachOtherInCallOrder) {
  EXPECT_EQ(Print([](const PlainPrinter& p) {
              p.Name("Stream s1");
              p.String("id", "s1");
              p.Printf("  {}\n", "custom");
              p.None("description");
            }),
            "Stream s1\n  id                       s1\n  custom\n  description              -\n");
}

// The printer keeps the first failed write as its status; the error carries a cli::OutputLost that
// callers find with As.
TEST(PlainPrinter, FailedWriteStopsThePrinterWithLostOutput) {
  // Writes go to a device node whose writes fail with no space left; hosts without such a node
  // skip the test rather than fail it.
  const auto& nodes = testing::PrivateDeviceNodes();
  if (!nodes) GTEST_SKIP() << nodes.error();
  std::ofstream full(nodes->full);
  const PlainPrinter p{full};
  p.String("id", "s1");
  // The failure shows in Status() right after one String call, with no flush made by the test.
  const core::Status status = p.Status();
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "write output: no space left on device");
  EXPECT_NE(status.error().As<cli::OutputLost>(), nullptr);

  // Nothing more is written, and the first failure stays.
  full.clear();
  // full.clear() has just reset the stream's error flags; had this write reached the stream, they
  // would be set again, so good() staying true shows the printer stops writing after a failure.
  p.String("name", "later");
  EXPECT_EQ(p.Status().error().message(), "write output: no space left on device");
  EXPECT_TRUE(full.good());
}

TEST(PlainPrinter, ControlCharactersOfTextsAreShownAsEscapes) {
  EXPECT_EQ(Print([](const PlainPrinter& p) {
              p.Name("evil\x1b]0;owned\x07");
              p.String("description", "a\rb\tc");
              p.Properties("properties", {{"k\x1b[1m", "v"}, {"plain", "\xc2\x9b"}});
              p.StringSlice("keys", {"x\x7f"});
            }),
            "evil\\x1b]0;owned\\x07\n"
            "  description              a\\x0db\tc\n"
            "  properties\n"
            "    k\\x1b[1m               v\n"  // the key padded after escaping: columns stay aligned
            "    plain                  \\u009b\n"
            "  keys\n"
            "    0                      x\\x7f\n");
}

// A list table's cell keeps its line breaks on its row, padded after
// escaping; detail views keep a text's newline as it is.
TEST(PlainPrinter, TableCellsShowLineBreaksAsEscapes) {
  // Cell writes a newline as \n and a CR as \r, not \x0d as detail rows do; "a\nb\rc" escapes to 7
  // characters, so width 10 adds 3 spaces, while width 0 adds none.
  EXPECT_EQ(Print([](const PlainPrinter& p) {
              p.Printf("{} {}\n", PlainPrinter::Cell("a\nb\rc", 10), PlainPrinter::Cell("\x1b[2J", 0));
              p.String("sql", "SELECT 1\nFROM t");
            }),
            "a\\nb\\rc    \\x1b[2J\n"
            "  sql                      SELECT 1\nFROM t\n");
}

}  // namespace
}  // namespace velquarin::formats::plain
