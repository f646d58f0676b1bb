#pragma once
// Schema rules of the resource commands: what a create must define, and how
// an update's schema flags combine with the schema already stored.

#include <optional>
#include <vector>

#include "core/error.hpp"
#include "sdk/service/v1alpha2/schema/schema.hpp"

namespace velquarin::v1alpha2::schema {

using service::v1alpha2::schema::FlatField;
using service::v1alpha2::schema::SchemaV2;

inline const core::Error ErrNoFieldDefined = core::Error::Sentinel("at least one field must be defined");

// The flat field list of a create request must hold a field.
core::Status ValidateV1ForCreate(const codec::List<std::optional<FlatField>>& fields);
// The v2 schema of a create request must be there and hold a field.
core::Status ValidateForCreate(const std::optional<SchemaV2>& schema);

// The schema an update sends: each part the given schema has (field list,
// constraints, watermark list) replaces the stored one as a whole, each part
// it lacks is kept from the stored schema. A present but empty part is there:
// it clears the stored one.
SchemaV2 MergeChanges(const std::optional<SchemaV2>& stored, const std::optional<SchemaV2>& given);

}  // namespace velquarin::v1alpha2::schema
