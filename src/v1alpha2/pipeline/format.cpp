/*
 * Writes pipelines and activate or deactivate answers as plain text through PlainPrinter. Each
 * format class overrides Print for one record at a time. The list format keeps a row count across
 * calls, so its header comes once, just before the first row.
 */
#include "v1alpha2/pipeline/format.hpp"

#include <fmt/format.h>

#include <string_view>

#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"

namespace velquarin::v1alpha2::pipeline {
namespace {

namespace api = velquarin::service::v1alpha2::pipeline;
using formats::plain::PlainPrinter;

// "%-10s %-24s %-29s\n", padded by code points.
void TableLine(const PlainPrinter& p, std::string_view id, std::string_view name, std::string_view createTime) {
  // The header and every row use the same widths of 10, 24 and 29, so the columns line up.
  p.Printf("{} {} {}\n", PlainPrinter::Cell(id, 10), PlainPrinter::Cell(name, 24), PlainPrinter::Cell(createTime, 29));
}

}  // namespace

void PlainPipelineGetFormat::Print(const PlainPrinter& printer, const api::Pipeline& p) {
  printer.Name(p.Name);
  printer.String("id", p.Id);
  printer.String("type", p.Type);
  printer.Int("version", p.Version);
  printer.IntPtr("active version", p.ActiveVersion);
  printer.Int("latest version", p.LatestVersion);
  printer.Bool("is latest", p.IsLatest);
  printer.TargetState("target state", p.TargetState);
  printer.ActualState("actual state", p.ActualState);
  printer.Int("requested tasks", p.RequestedTasks);
  printer.Int("actual tasks", p.ActualTasks);
  printer.StringPtr("requested task size", p.RequestedTaskSize);
  printer.StringPtr("actual task size", p.ActualTaskSize);
  printer.String("description", p.Description);
  printer.Time("create time", p.CreateTime);
  printer.Time("last activated time", p.LastActivatedTime);
  printer.RuntimeError("last runtime error", p.LastRuntimeError);
  printer.PipelineMetrics(p.Metrics);
  // Type is compared with each known type's string value; a pipeline of any other type ends after
  // the metrics with neither section.
  if (p.Type == api::PipelineTypeSQL.Value()) {
    printer.Printf("\n  {}\n", p.Sql);
  } else if (p.Type == api::PipelineTypeCustomJar.Value()) {
    printer.String("job arguments", p.JobArguments);
    printer.Int("job file size", p.JobFileSize);
  }
}

void PlainPipelineListFormat::Print(const PlainPrinter& printer, const api::Pipeline& p) {
  // count lives in the format object, so the header is written once per object; a second listing
  // through the same object gets no header.
  if (count == 0) TableLine(printer, "id", "name", "create time");
  ++count;
  TableLine(printer, p.Id, p.Name, p.CreateTime.FormatRFC3339());
}

void PlainPipelineActivatedDeactivatedFormat::Print(const PlainPrinter& printer,
                                                    const api::ActivateDeactivatePipelineResponse& r) {
  // The first line holds three padded headers and the second the values; the version is a number
  // and goes through fmt's {:<10}, left-aligned in ten columns, instead of Cell.
  printer.Printf("{} {} {}\n{} {:<10} {}\n", PlainPrinter::Pad("id", 10), PlainPrinter::Pad("version", 10),
                 PlainPrinter::Pad("target state", 10), PlainPrinter::Cell(r.Id, 10), r.Version,
                 PlainPrinter::Cell(service::v1alpha2::String(r.TargetState), 10));
}

void PlainPipelineCreatedFormat::Print(const PlainPrinter& printer, const api::Pipeline& p) {
  printer.Printf("Created pipeline {} ({})\n", p.Name, p.Id);
}

void PlainPipelineUpdatedFormat::Print(const PlainPrinter& printer, const api::Pipeline& p) {
  // Only the id is shown, in double quotes, unlike the create message, which also shows the name.
  printer.Printf("Updated pipeline \"{}\"\n", p.Id);
}

}  // namespace velquarin::v1alpha2::pipeline
