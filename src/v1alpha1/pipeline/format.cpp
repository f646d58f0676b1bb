/*
 * Prints a legacy pipeline through a PlainPrinter in one of three layouts: a one-line creation
 * notice, a labelled record, and table rows. Free texts in the first two go through
 * EscapeControls; the list layout counts the rows it printed to know when to write its header.
 */
#include "v1alpha1/pipeline/format.hpp"

#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha1/pipeline/pipeline.hpp"
#include "util/terminal.hpp"

namespace velquarin::v1alpha1::pipeline {
namespace {

using formats::plain::PlainPrinter;
using service::v1alpha1::pipeline::Pipeline;
using util::EscapeControls;

// "%-10s %-24s %-29s\n": the last column is padded too.
void TableLine(const PlainPrinter& p, std::string_view id, std::string_view name, std::string_view createTime) {
  p.Printf("{} {} {}\n", PlainPrinter::Cell(id, 10), PlainPrinter::Cell(name, 24), PlainPrinter::Cell(createTime, 29));
}

}  // namespace

void PlainPipelineCreatedFormat::Print(const PlainPrinter& p, const Pipeline& pl) {
  p.Printf("Created pipeline {} ({})\n", EscapeControls(pl.Name), EscapeControls(pl.Id));
}

void PlainPipelineFormat::Print(const PlainPrinter& p, const Pipeline& pl) {
  const auto pad = [](std::string_view label) { return PlainPrinter::Pad(label, 24); };
  // Labels are padded to 24 characters; version, latest flag and states are printed without
  // escaping, and the SQL goes last, indented, after an empty line.
  p.Printf("{}\n  {} {}\n  {} {}\n  {} {}\n  {} {}\n  {} {}\n  {} {}\n  {} {}\n\n  {}\n", EscapeControls(pl.Name),
           pad("id"), EscapeControls(pl.Id), pad("version"), pl.Version, pad("is latest"), pl.IsLatest,
           pad("target state"), String(pl.TargetState), pad("actual state"), String(pl.ActualState), pad("description"),
           EscapeControls(pl.Description), pad("create time"), pl.CreateTime.FormatRFC3339(), EscapeControls(pl.Sql));
}

void PlainPipelineListFormat::Print(const PlainPrinter& p, const Pipeline& pl) {
  if (count == 0) TableLine(p, "id", "name", "create time");
  ++count;
  TableLine(p, pl.Id, pl.Name, pl.CreateTime.FormatRFC3339());
}

}  // namespace velquarin::v1alpha1::pipeline
