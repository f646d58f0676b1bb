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
  LabelLine(p, "id", c->Id);
  LabelLine(p, "description", c->Description);
  LabelLine(p, "type", c->Type);
  p.Printf("  properties\n");
  for (const auto& [name, value] : c->Properties) LabelLine(p, name, value, "    ");
  LabelLine(p, "create time", c->CreateTime.FormatRFC3339());
  LabelLine(p, "update time", c->UpdateTime.FormatRFC3339());
  return p.Status();
}

core::Status PlainConnectionListFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Connection* c = record.As<Connection>();
  if (c == nullptr) return core::Fail(ErrWrongType);
  const PlainPrinter p{w};
  if (count == 0) {
    p.Printf("\n");
    ResourceRow(p, "id", "name", "type", "create time", "update time");
  }
  ++count;
  ResourceRow(p, c->Id, c->Name, c->Type, c->CreateTime.FormatRFC3339(), c->UpdateTime.FormatRFC3339());
  return p.Status();
}

}  // namespace velquarin::v1alpha1::connection
