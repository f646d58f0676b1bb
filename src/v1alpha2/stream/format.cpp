/*
 * Plain-text layouts for a stream: one-line create and update confirmations, the get detail view,
 * and the list row.
 */
#include "v1alpha2/stream/format.hpp"

#include <fmt/format.h>

#include <string_view>

#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha2/stream/stream.hpp"
#include "v1alpha2/plain_table.hpp"

namespace velquarin::v1alpha2::stream {
namespace {

using service::v1alpha2::stream::Stream;

using formats::plain::PlainPrinter;

}  // namespace

void PlainStreamCreatedFormat::Print(const PlainPrinter& p, const Stream& s) {
  p.Printf("Created stream {} ({})\n", s.Name, s.Id);
}

void PlainStreamUpdatedFormat::Print(const PlainPrinter& p, const Stream& s) {
  p.Printf("Updated stream \"{}\"\n", s.Id);
}

void PlainStreamGetFormat::Print(const PlainPrinter& p, const Stream& s) {
  p.Name(s.Name);
  p.String("id", s.Id);
  p.String("description", s.Description);
  p.String("type", s.Type);
  // A stream with a v2 schema shows its fields, keys and watermarks from that schema; otherwise
  // the flat schema, partition key and watermark text are shown.
  if (s.SchemaV2) {
    p.SchemaV2Fields("fields", s.SchemaV2->Fields);
    p.StringSlice("partition key fields", s.PartitionKey);
    const auto& constraints = s.SchemaV2->Constraints;
    // Without constraints an empty list is printed, so the primary key row still appears.
    p.StringSlice("primary key fields", constraints ? constraints->PrimaryKey : codec::List<std::string>{});
    p.SchemaV2Watermarks("watermarks", s.SchemaV2->Watermarks);
  } else {
    p.Schema("schema", s.Schema);
    p.StringSlice("partition key", s.PartitionKey);
    p.String("watermark", s.Watermark);
  }
  p.Properties("properties", s.Properties);
  p.Time("create time", s.CreateTime);
  p.Time("update time", s.UpdateTime);
}

void PlainStreamListFormat::Print(const PlainPrinter& p, const Stream& s) {
  // count is this object's member. One format instance serves a whole listing, so the count
  // carries across pages.
  NameTimesRow(p, count, s.Id, s.Name, s.CreateTime, s.UpdateTime);
}

}  // namespace velquarin::v1alpha2::stream
