#include "v1alpha1/connection/format.hpp"

#include <fmt/format.h>

#include "command/must_write.hpp"
#include "sdk/service/v1alpha1/connection/connection.hpp"
#include "util/pad.hpp"

namespace velquarin::v1alpha1::connection {
namespace {

using service::v1alpha1::connection::Connection;
using util::PadRight;

// "%-10s %-24s %-12s %-29s %s\n"
std::string TableLine(std::string_view id, std::string_view name, std::string_view type, std::string_view createTime,
                      std::string_view updateTime) {
  return fmt::format("{} {} {} {} {}\n", PadRight(id, 10), PadRight(name, 24), PadRight(type, 12),
                     PadRight(createTime, 29), updateTime);
}

void Write(std::ostream& w, std::string_view text) {
  w << text;
  command::MustWrite(w);
}

}  // namespace

core::Status PlainConnectionCreatedFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Connection* c = record.As<Connection>();
  if (c == nullptr) return core::Fail(ErrWrongType);
  Write(w, fmt::format("Created connection {} ({})\n", c->Name, c->Id));
  return core::Ok();
}

core::Status PlainUpdateFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Connection* c = record.As<Connection>();
  if (c == nullptr) return core::Fail(ErrWrongType);
  Write(w, fmt::format("Updated connection \"{}\"\n", c->Id));
  return core::Ok();
}

core::Status PlainConnectionFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Connection* c = record.As<Connection>();
  if (c == nullptr) return core::Fail(ErrWrongType);
  std::string text = fmt::format("{}\n  {} {}\n  {} {}\n  {} {}\n  properties\n", c->Name, PadRight("id", 24), c->Id,
                                 PadRight("description", 24), c->Description, PadRight("type", 24), c->Type);
  for (const auto& [name, value] : c->Properties) text += fmt::format("    {} {}\n", PadRight(name, 24), value);
  text += fmt::format("  {} {}\n  {} {}\n", PadRight("create time", 24), c->CreateTime.FormatRFC3339(),
                      PadRight("update time", 24), c->UpdateTime.FormatRFC3339());
  Write(w, text);
  return core::Ok();
}

core::Status PlainConnectionListFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Connection* c = record.As<Connection>();
  if (c == nullptr) return core::Fail(ErrWrongType);
  if (count == 0) Write(w, "\n" + TableLine("id", "name", "type", "create time", "update time"));
  ++count;
  Write(w, TableLine(c->Id, c->Name, c->Type, c->CreateTime.FormatRFC3339(), c->UpdateTime.FormatRFC3339()));
  return core::Ok();
}

}  // namespace velquarin::v1alpha1::connection
