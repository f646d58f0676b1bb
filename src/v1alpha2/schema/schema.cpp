/*
 * Checks that a create defines at least one field. It builds an update's schema by taking each
 * part the given schema has and the stored schema's version of every other part.
 */
#include "v1alpha2/schema/schema.hpp"

namespace velquarin::v1alpha2::schema {

core::Status ValidateV1ForCreate(const codec::List<std::optional<FlatField>>& fields) {
  if (fields.empty()) return core::Fail(ErrNoFieldDefined);
  return core::Ok();
}

core::Status ValidateForCreate(const std::optional<SchemaV2>& schema) {
  if (!schema || schema->Fields.empty()) return core::Fail(ErrNoFieldDefined);
  return core::Ok();
}

SchemaV2 MergeChanges(const std::optional<SchemaV2>& stored, const std::optional<SchemaV2>& given) {
  SchemaV2 merged = given.value_or(SchemaV2{});
  // With no stored schema, the given schema is sent as it is, or an empty schema when none was
  // given.
  if (!stored) return merged;
  if (!merged.Constraints) merged.Constraints = stored->Constraints;
  if (!merged.Fields.present()) merged.Fields = stored->Fields;
  if (!merged.Watermarks.present()) merged.Watermarks = stored->Watermarks;
  return merged;
}

}  // namespace velquarin::v1alpha2::schema
