/*
 * Plain layouts of a connection. Each Print writes through the given PlainPrinter. The detail view
 * picks between alternative fields for the stream and the schema. The list table shares fixed
 * column widths through TableLine and prints its header only before its first row.
 */
#include "v1alpha2/connection/format.hpp"

#include <fmt/format.h>

#include <string_view>

#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"

namespace velquarin::v1alpha2::connection {
namespace {

using service::v1alpha2::connection::Connection;

using formats::plain::PlainPrinter;

// "%-10s %-24s %-12s %-12s %-29s %s\n", padded by code points.
void TableLine(const PlainPrinter& p, std::string_view id, std::string_view name, std::string_view connector,
               std::string_view type, std::string_view createTime, std::string_view updateTime) {
  // Each column is padded to its width, so an id of 4 code points gets 6 spaces before the next
  // column. The last column has width 0 and is not padded.
  p.Printf("{} {} {} {} {} {}\n", PlainPrinter::Cell(id, 10), PlainPrinter::Cell(name, 24),
           PlainPrinter::Cell(connector, 12), PlainPrinter::Cell(type, 12), PlainPrinter::Cell(createTime, 29),
           PlainPrinter::Cell(updateTime, 0));
}

}  // namespace

void PlainConnectionCreatedFormat::Print(const PlainPrinter& p, const Connection& c) {
  p.Printf("Created connection {} ({})\n", c.Name, c.Id);
}

void PlainConnectionUpdatedFormat::Print(const PlainPrinter& p, const Connection& c) {
  p.Printf("Updated connection \"{}\"\n", c.Id);
}

void PlainConnectionGetFormat::Print(const PlainPrinter& p, const Connection& c) {
  p.Name(c.Name);
  p.String("id", c.Id);
  p.String("description", c.Description);
  p.String("connector", c.Connector);
  p.String("type", c.Type);
  // A single stream id takes precedence, and mappings are shown only when there is no stream id
  // and they are present. Otherwise the stream line is left out.
  if (!c.StreamID.empty()) {
    p.String("stream id", c.StreamID);
  } else if (c.StreamMappings.present()) {
    p.StreamMappings("stream mappings", c.StreamMappings);
  }
  // A V2 schema is shown with its fields and primary key; only without one is the older Schema
  // shown.
  if (c.SchemaV2) {
    p.SchemaV2Fields("fields", c.SchemaV2->Fields);
    const auto& constraints = c.SchemaV2->Constraints;
    // Without constraints an empty list is printed in place of the primary key.
    p.StringSlice("primary key fields", constraints ? constraints->PrimaryKey : codec::List<std::string>{});
  } else {
    p.Schema("schema", c.Schema);
  }
  p.Properties("properties", c.Properties);
  p.TargetState("target state", c.TargetState);
  p.ActualState("actual state", c.ActualState);
  p.Int("requested tasks", c.RequestedTasks);
  p.Int("actual tasks", c.ActualTasks);
  p.StringPtr("requested task size", c.RequestedTaskSize);
  p.StringPtr("actual task size", c.ActualTaskSize);
  p.Time("create time", c.CreateTime);
  p.Time("update time", c.UpdateTime);
  p.RuntimeError("last runtime error", c.LastRuntimeError);
  p.ConnectionMetrics(c.Metrics);
}

void PlainConnectionListFormat::Print(const PlainPrinter& p, const Connection& c) {
  // count belongs to this format object, so the header comes before its first row only, however
  // many rows follow.
  if (count == 0) TableLine(p, "id", "name", "connector", "type", "create time", "update time");
  ++count;
  TableLine(p, c.Id, c.Name, c.Connector, c.Type, c.CreateTime.FormatRFC3339(), c.UpdateTime.FormatRFC3339());
}

}  // namespace velquarin::v1alpha2::connection
