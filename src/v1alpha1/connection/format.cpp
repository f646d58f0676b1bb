/*
 * Writes one connection in each plain layout through the printer. The created, updated and detail
 * heading lines escape their texts here, and the remaining fields go through LabelLine and
 * ResourceRow.
 */
#include "v1alpha1/connection/format.hpp"

#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha1/connection/connection.hpp"
#include "util/terminal.hpp"
#include "v1alpha1/plain.hpp"

namespace velquarin::v1alpha1::connection {
namespace {

using formats::plain::PlainPrinter;
using service::v1alpha1::connection::Connection;
using util::EscapeControls;

}  // namespace

void PlainConnectionCreatedFormat::Print(const PlainPrinter& p, const Connection& c) {
  p.Printf("Created connection {} ({})\n", EscapeControls(c.Name), EscapeControls(c.Id));
}

void PlainUpdateFormat::Print(const PlainPrinter& p, const Connection& c) {
  p.Printf("Updated connection \"{}\"\n", EscapeControls(c.Id));
}

void PlainConnectionFormat::Print(const PlainPrinter& p, const Connection& c) {
  p.Printf("{}\n", EscapeControls(c.Name));
  LabelLine(p, "id", c.Id);
  LabelLine(p, "description", c.Description);
  LabelLine(p, "type", c.Type);
  p.Printf("  properties\n");
  // Properties print one per line, indented with four blanks so they sit under the properties
  // heading.
  for (const auto& [name, value] : c.Properties) LabelLine(p, name, value, "    ");
  LabelLine(p, "create time", c.CreateTime.FormatRFC3339());
  LabelLine(p, "update time", c.UpdateTime.FormatRFC3339());
}

void PlainConnectionListFormat::Print(const PlainPrinter& p, const Connection& c) {
  // count lives in the layout object, so the header is printed once per object; a listing with no
  // connections never calls Print and writes nothing.
  if (count == 0) {
    p.Printf("\n");
    ResourceRow(p, "id", "name", "type", "create time", "update time");
  }
  ++count;
  ResourceRow(p, c.Id, c.Name, c.Type, c.CreateTime.FormatRFC3339(), c.UpdateTime.FormatRFC3339());
}

}  // namespace velquarin::v1alpha1::connection
