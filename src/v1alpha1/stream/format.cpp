/*
 * Prints a legacy stream in plain layouts: a one-line notice after create or update, a detailed
 * block for get, and one table row per stream for list. Texts are escaped with EscapeControls or
 * handed to the shared LabelLine and ResourceRow helpers. The list format keeps a running count
 * across calls to the same object, so its header is printed once.
 */
#include "v1alpha1/stream/format.hpp"

#include <string>

#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha1/stream/stream.hpp"
#include "util/terminal.hpp"
#include "v1alpha1/plain.hpp"

namespace velquarin::v1alpha1::stream {
namespace {

using formats::plain::PlainPrinter;
using service::v1alpha1::stream::Stream;
using util::EscapeControls;

}  // namespace

void PlainStreamCreatedFormat::Print(const PlainPrinter& p, const Stream& s) {
  p.Printf("Created stream {} ({})\n", EscapeControls(s.Name), EscapeControls(s.Id));
}

void PlainStreamUpdatedFormat::Print(const PlainPrinter& p, const Stream& s) {
  // Only the id is shown, in double quotes; the name is left out.
  p.Printf("Updated stream \"{}\"\n", EscapeControls(s.Id));
}

void PlainStreamFormat::Print(const PlainPrinter& p, const Stream& s) {
  p.Printf("{}\n", EscapeControls(s.Name));
  LabelLine(p, "id", s.Id);
  LabelLine(p, "description", s.Description);
  LabelLine(p, "type", s.Type);
  LabelLine(p, "connection id", s.ConnectionId);
  p.Printf("  schema\n");
  if (s.Schema.present()) {
    // Positions count from 0, in the order the schema yields its fields.
    std::size_t position = 0;
    // "    %-02d %-21s %s\n": the position is filled with blanks, never zeros;
    // an absent field has no line but its position.
    for (const auto& field : s.Schema) {
      if (field) {
        p.Printf("    {} {} {}\n", PlainPrinter::Pad(std::to_string(position), 2), PlainPrinter::Pad(field->Name, 21),
                 EscapeControls(field->Type));
      }
      // Counted for absent fields too, so each printed field keeps its schema index; fields A,
      // absent, C print positions 0 and 2.
      ++position;
    }
  }
  p.Printf("  properties\n");
  for (const auto& [key, value] : s.Properties) LabelLine(p, key, value, "    ");
  LabelLine(p, "create time", s.CreateTime.FormatRFC3339());
  LabelLine(p, "update time", s.UpdateTime.FormatRFC3339());
}

void PlainStreamListFormat::Print(const PlainPrinter& p, const Stream& s) {
  // count is 0 only before this object's first row, so printing a later page with the same object
  // adds no second header.
  if (count == 0) {
    p.Printf("\n");
    ResourceRow(p, "id", "name", "type", "create time", "update time");
  }
  ++count;
  ResourceRow(p, s.Id, s.Name, s.Type, s.CreateTime.FormatRFC3339(), s.UpdateTime.FormatRFC3339());
}

}  // namespace velquarin::v1alpha1::stream
