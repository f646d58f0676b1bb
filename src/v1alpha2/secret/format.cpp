/*
 * Prints a secret in the plain layouts: one-line confirmations for create and update, a titled
 * detail view for get, and one table row per secret for list.
 */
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

void PlainSecretCreatedFormat::Print(const PlainPrinter& p, const Secret& s) {
  p.Printf("Created secret {} ({})\n", s.Name, s.Id);
}

void PlainSecretGetFormat::Print(const PlainPrinter& p, const Secret& s) {
  p.Name(s.Name);
  p.String("id", s.Id);
  p.String("description", s.Description);
  p.Time("create time", s.CreateTime);
  p.Time("update time", s.UpdateTime);
}

void PlainSecretUpdatedFormat::Print(const PlainPrinter& p, const Secret& s) {
  p.Printf("Updated secret {} ({})\n", s.Name, s.Id);
}

void PlainSecretListFormat::Print(const PlainPrinter& p, const Secret& s) {
  // count belongs to the list format object, which lives as long as the command, so it carries
  // over from one secret to the next and from one page to the next.
  NameTimesRow(p, count, s.Id, s.Name, s.CreateTime, s.UpdateTime);
}

}  // namespace velquarin::v1alpha2::secret
