#include "v1alpha2/secret/format.hpp"

#include <fmt/format.h>

#include <string_view>

#include "formats/plain/printer.hpp"
#include "sdk/service/v1alpha2/secret/secret.hpp"
#include "v1alpha2/plain_table.hpp"

namespace velquarin::v1alpha2::secret {
namespace {

using formats::plain::PlainPrinter;
using service::v1alpha2::secret::Secret;

}  // namespace

core::Status PlainSecretCreatedFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Secret* s = record.As<Secret>();
  if (s == nullptr) return core::Fail(ErrWrongType);
  const PlainPrinter p{w};
  p.Printf("Created secret {} ({})\n", s->Name, s->Id);
  return p.Status();
}

core::Status PlainSecretGetFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Secret* s = record.As<Secret>();
  if (s == nullptr) return core::Fail(ErrWrongType);
  const PlainPrinter p{w};
  p.Name(s->Name);
  p.String("id", s->Id);
  p.String("description", s->Description);
  p.Time("create time", s->CreateTime);
  p.Time("update time", s->UpdateTime);
  return p.Status();
}

core::Status PlainSecretUpdatedFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Secret* s = record.As<Secret>();
  if (s == nullptr) return core::Fail(ErrWrongType);
  const PlainPrinter p{w};
  p.Printf("Updated secret {} ({})\n", s->Name, s->Id);
  return p.Status();
}

core::Status PlainSecretListFormat::Format(std::ostream& w, const formats::AnyRecord& record) {
  const Secret* s = record.As<Secret>();
  if (s == nullptr) return core::Fail(ErrWrongType);
  const PlainPrinter p{w};
  NameTimesRow(p, count, s->Id, s->Name, s->CreateTime, s->UpdateTime);
  return p.Status();
}

}  // namespace velquarin::v1alpha2::secret
