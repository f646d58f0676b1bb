#include "v1alpha1/connection/format.hpp"

#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha1/connection/connection.hpp"
#include "util/terminal.hpp"

namespace velquarin::v1alpha1::connection {
namespace {

using formats::plain::PlainPrinter;
using service::v1alpha1::connection::Connection;
using util::EscapeControls;

// "%-10s %-24s %-12s %-29s %s\n"
void TableLine(const PlainPrinter& p, std::string_view id, std::string_view name, std::string_view type,
               std::string_view createTime, std::string_view updateTime) {
  p.Printf("{} {} {} {} {}\n", PlainPrinter::Pad(id, 10), PlainPrinter::Pad(name, 24), PlainPrinter::Pad(type, 12),
           PlainPrinter::Pad(createTime, 29), updateTime);
}

// "  %-24s %s\n"; the legacy views print empty values as nothing.
void Line(const PlainPrinter& p, std::string_view label, std::string_view value, std::string_view indent = "  ") {
  p.Printf("{}{} {}\n", indent, PlainPrinter::Pad(label, 24), EscapeControls(value));
}

}  // namespace

core::Status PlainConnectionCreatedFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Connection* c = record.As<Connection>();
  if (c == nullptr) return core::Fail(ErrWrongType);
  const PlainPrinter p{w};
  p.Printf("Created connection {} ({})\n", EscapeControls(c->Name), EscapeControls(c->Id));
  return p.Status();
}

core::Status PlainUpdateFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Connection* c = record.As<Connection>();
  if (c == nullptr) return core::Fail(ErrWrongType);
  const PlainPrinter p{w};
  p.Printf("Updated connection \"{}\"\n", EscapeControls(c->Id));
  return p.Status();
}

core::Status PlainConnectionFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Connection* c = record.As<Connection>();
  if (c == nullptr) return core::Fail(ErrWrongType);
  const PlainPrinter p{w};
  p.Printf("{}\n", EscapeControls(c->Name));
  Line(p, "id", c->Id);
  Line(p, "description", c->Description);
  Line(p, "type", c->Type);
  p.Printf("  properties\n");
  for (const auto& [name, value] : c->Properties) Line(p, name, value, "    ");
  Line(p, "create time", c->CreateTime.FormatRFC3339());
  Line(p, "update time", c->UpdateTime.FormatRFC3339());
  return p.Status();
}

core::Status PlainConnectionListFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Connection* c = record.As<Connection>();
  if (c == nullptr) return core::Fail(ErrWrongType);
  const PlainPrinter p{w};
  if (count == 0) {
    p.Printf("\n");
    TableLine(p, "id", "name", "type", "create time", "update time");
  }
  ++count;
  TableLine(p, c->Id, c->Name, c->Type, c->CreateTime.FormatRFC3339(), c->UpdateTime.FormatRFC3339());
  return p.Status();
}

}  // namespace velquarin::v1alpha1::connection
