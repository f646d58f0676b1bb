#include "sdk/service/v1alpha2/schema/schema.hpp"

#include <optional>
#include <type_traits>
#include <utility>

#include "core/codec/codec.hpp"

namespace velquarin::service::v1alpha2::schema {
namespace {

// What is read of a field before its kind is known.
struct fieldDiscriminator {
  schema::Kind Kind;
  std::string Name;

  static constexpr auto Codec() {
    return codec::Record("schema.fieldDiscriminator", codec::Field("kind", &fieldDiscriminator::Kind).As("schema.Kind"),
                         codec::Field("name", &fieldDiscriminator::Name));
  }
};

// Every key that a field of any kind reads; no two are equal ignoring case.
// When a field reads into it without an error, its discriminator and the field
// of its kind, each read on its own, read the same values without an error.
struct anyField {
  schema::Kind Kind;
  std::string Name;
  schema::Type Type;
  std::string Expression;
  std::string Key;

  static constexpr auto Codec() {
    return codec::Record("schema.anyField", codec::Field("kind", &anyField::Kind),
                         codec::Field("name", &anyField::Name), codec::Field("type", &anyField::Type),
                         codec::Field("expression", &anyField::Expression), codec::Field("key", &anyField::Key));
  }
};

// The first step of reading a schema. With codec::RawJson entries each field
// stays a document, read on its own afterwards (first its discriminator, then
// the field of its kind), which gives the error texts. With anyField entries
// the whole schema is read in one run: when that run meets no error, reading
// each field on its own would read the same values and meet none either.
template <class Entry>
struct jsonUnmarshalIR {
  codec::List<Entry> Fields;
  std::optional<schema::Constraints> Constraints;
  codec::List<std::optional<Watermark>> Watermarks;

  static constexpr auto Codec() {
    return codec::Record("schema.jsonUnmarshalIR",
                         codec::Field("fields", &jsonUnmarshalIR::Fields).As("[]json.RawMessage"),
                         codec::Field("constraints", &jsonUnmarshalIR::Constraints),
                         codec::Field("watermarks", &jsonUnmarshalIR::Watermarks));
  }
};

// Appends the field of `kind` through append(std::type_identity<F>), which
// appends an F or fails; or fails as a missing or unknown kind.
template <class Append>
core::Status AppendOfKind(const std::string& kind, const std::string& name, std::size_t index, Append&& append) {
  if (kind.empty()) return core::Failf("error parsing field {} (name=[{}]): kind not specified", index, name);
  if (kind == KindPhysical) return append(std::type_identity<PhysicalField>{});
  if (kind == KindComputed) return append(std::type_identity<ComputedField>{});
  if (kind == KindMetadata) return append(std::type_identity<MetadataField>{});
  return core::Failf("unrecognized kind for field: [{}]", kind);
}

core::Status AppendField(std::vector<FieldV2>& fields, const codec::RawJson& element, std::size_t index) {
  fieldDiscriminator discriminator;
  if (auto status = codec::DecodeJsonInto(element.text(), discriminator); !status) {
    return core::Fail(
        status.error().Rephrase(fmt::format("error parsing field {} (name=[{}] kind=[{}]): {}", index,
                                            discriminator.Name, discriminator.Kind, status.error().message())));
  }
  return AppendOfKind(discriminator.Kind, discriminator.Name, index,
                      [&]<class Field>(std::type_identity<Field>) -> core::Status {
                        Field field;
                        if (auto status = codec::DecodeJsonInto(element.text(), field); !status) return status;
                        fields.emplace_back(std::move(field));
                        return core::Ok();
                      });
}

// The field of a kind, built in place from what anyField read.
void Emplace(std::vector<FieldV2>& fields, std::type_identity<PhysicalField>, anyField& any) {
  fields.emplace_back(std::in_place_type<PhysicalField>, std::move(any.Name), std::move(any.Type));
}
void Emplace(std::vector<FieldV2>& fields, std::type_identity<ComputedField>, anyField& any) {
  fields.emplace_back(std::in_place_type<ComputedField>, std::move(any.Name), std::move(any.Expression));
}
void Emplace(std::vector<FieldV2>& fields, std::type_identity<MetadataField>, anyField& any) {
  fields.emplace_back(std::in_place_type<MetadataField>, std::move(any.Name), std::move(any.Type), std::move(any.Key));
}

core::Status AppendField(std::vector<FieldV2>& fields, anyField& element, std::size_t index) {
  return AppendOfKind(element.Kind, element.Name, index, [&](auto type) -> core::Status {
    Emplace(fields, type, element);
    return core::Ok();
  });
}

template <class Entry>
core::Status Assemble(SchemaV2& schema, jsonUnmarshalIR<Entry>& ir) {
  schema.Constraints = std::move(ir.Constraints);
  schema.Watermarks = std::move(ir.Watermarks);
  // Only into an empty list: reserving exactly for each of many appends would
  // copy the list each time.
  if (schema.Fields.empty()) schema.Fields.reserve(ir.Fields.size());
  for (std::size_t i = 0; i < ir.Fields.size(); ++i) {
    if (auto status = AppendField(schema.Fields, ir.Fields[i], i); !status) return status;
  }
  return core::Ok();
}

}  // namespace

core::Status UnmarshalJSON(SchemaV2& schema, codec::JsonValue& json) {
  if (jsonUnmarshalIR<anyField> all; json.Read(all)) return Assemble(schema, all);
  // A type mismatch somewhere: each field on its own, for the very error texts
  // and partial results that reading them so gives.
  jsonUnmarshalIR<codec::RawJson> ir;
  if (auto status = json.Read(ir); !status) return status;
  return Assemble(schema, ir);
}

core::Result<codec::Json> MarshalYAML(const SchemaV2& schema) { return codec::ToJsonValue(schema); }

core::Status UnmarshalYAML(SchemaV2& schema, const YAML::Node& node) {
  auto generic = codec::YamlToJson(node);
  if (!generic) return core::Fail(generic.error());
  auto json = codec::EncodeJson(*generic);
  if (!json) return core::Fail(json.error());
  return schema.UnmarshalJSON(*json);
}

core::Status SchemaV2::UnmarshalJSON(std::string_view json) { return codec::DecodeJsonInto(json, *this); }

core::Result<codec::Json> SchemaV2::MarshalYAML() const { return schema::MarshalYAML(*this); }

core::Status SchemaV2::UnmarshalYAML(const YAML::Node& node) { return schema::UnmarshalYAML(*this, node); }

core::Result<Version> ValidateAtMostOneSchemaProvided(const codec::List<std::optional<FlatField>>& schema,
                                                      const std::optional<SchemaV2>& schema_v2) {
  if (!schema.empty() && schema_v2) return core::Fail("Only one of Schema or SchemaV2 may be provided.");
  if (schema_v2) return Version(VersionV2);
  if (!schema.empty()) return Version(VersionV1Alpha2);
  return Version();
}

core::Result<Version> ValidateExactlyOneSchemaProvided(const codec::List<std::optional<FlatField>>& schema,
                                                       const std::optional<SchemaV2>& schema_v2) {
  if (schema.empty() && !schema_v2) return core::Fail("One of Schema or SchemaV2 must be provided.");
  return ValidateAtMostOneSchemaProvided(schema, schema_v2);
}

}  // namespace velquarin::service::v1alpha2::schema
