#include "v1alpha2/secret/format.hpp"

#include <fmt/format.h>

#include <string_view>

#include "command/must_write.hpp"
#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha2/secret/secret.hpp"
#include "util/pad.hpp"

namespace velquarin::v1alpha2::secret {
namespace {

using service::v1alpha2::secret::Secret;

// "%-10s %-24s %-29s %s\n", padded by code points.
std::string TableLine(std::string_view id, std::string_view name, std::string_view createTime,
                      std::string_view updateTime) {
  return fmt::format("{} {} {} {}\n", util::PadRight(id, 10), util::PadRight(name, 24), util::PadRight(createTime, 29),
                     updateTime);
}

}  // namespace

core::Status PlainSecretCreatedFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Secret* s = record.As<Secret>();
  if (s == nullptr) return core::Fail(ErrWrongType);
  formats::plain::PlainPrinter{w}.Printf("Created secret {} ({})\n", s->Name, s->Id);
  return core::Ok();
}

core::Status PlainSecretGetFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Secret* s = record.As<Secret>();
  if (s == nullptr) return core::Fail(ErrWrongType);
  const formats::plain::PlainPrinter p{w};
  p.Name(s->Name);
  p.String("id", s->Id);
  p.String("description", s->Description);
  p.Time("create time", s->CreateTime);
  p.Time("update time", s->UpdateTime);
  return core::Ok();
}

core::Status PlainSecretUpdatedFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Secret* s = record.As<Secret>();
  if (s == nullptr) return core::Fail(ErrWrongType);
  formats::plain::PlainPrinter{w}.Printf("Updated secret {} ({})\n", s->Name, s->Id);
  return core::Ok();
}

core::Status PlainSecretListFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Secret* s = record.As<Secret>();
  if (s == nullptr) return core::Fail(ErrWrongType);
  if (count == 0) {
    w << TableLine("id", "name", "create time", "update time");
    command::MustWrite(w);
  }
  ++count;
  w << TableLine(s->Id, s->Name, s->CreateTime.FormatRFC3339(), s->UpdateTime.FormatRFC3339());
  command::MustWrite(w);
  return core::Ok();
}

}  // namespace velquarin::v1alpha2::secret
