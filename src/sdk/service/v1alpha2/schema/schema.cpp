#include "sdk/service/v1alpha2/schema/schema.hpp"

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

// The first step of reading a schema: the fields stay undecoded documents.
struct jsonUnmarshalIR {
  codec::List<codec::RawJson> Fields;
  std::optional<schema::Constraints> Constraints;
  codec::List<std::optional<Watermark>> Watermarks;

  static constexpr auto Codec() {
    return codec::Record("schema.jsonUnmarshalIR",
                         codec::Field("fields", &jsonUnmarshalIR::Fields).As("[]json.RawMessage"),
                         codec::Field("constraints", &jsonUnmarshalIR::Constraints),
                         codec::Field("watermarks", &jsonUnmarshalIR::Watermarks));
  }
};

template <class Field>
core::Status AppendField(std::vector<FieldV2>& fields, const codec::RawJson& element) {
  Field field;
  if (auto status = codec::DecodeRawJsonInto(element, field); !status) return status;
  fields.emplace_back(std::move(field));
  return core::Ok();
}

core::Status DecodeField(std::vector<FieldV2>& fields, const codec::RawJson& element, std::size_t index) {
  fieldDiscriminator discriminator;
  if (auto status = codec::DecodeRawJsonInto(element, discriminator); !status) {
    return core::Fail(
        status.error().Rephrase(fmt::format("error parsing field {} (name=[{}] kind=[{}]): {}", index,
                                            discriminator.Name, discriminator.Kind, status.error().message())));
  }
  const std::string& kind = discriminator.Kind;
  if (kind.empty())
    return core::Failf("error parsing field {} (name=[{}]): kind not specified", index, discriminator.Name);
  if (kind == KindPhysical) return AppendField<PhysicalField>(fields, element);
  if (kind == KindComputed) return AppendField<ComputedField>(fields, element);
  if (kind == KindMetadata) return AppendField<MetadataField>(fields, element);
  return core::Failf("unrecognized kind for field: [{}]", kind);
}

}  // namespace

core::Status UnmarshalJSON(SchemaV2& schema, codec::JsonText json) {
  jsonUnmarshalIR ir;
  if (auto status = codec::DecodeCheckedJsonInto(json.checked, ir); !status) return status;
  schema.Constraints = std::move(ir.Constraints);
  schema.Watermarks = std::move(ir.Watermarks);
  for (std::size_t i = 0; i < ir.Fields.size(); ++i) {
    if (auto status = DecodeField(schema.Fields, ir.Fields[i], i); !status) return status;
  }
  return core::Ok();
}

core::Result<codec::Json> MarshalYAML(const SchemaV2& schema) { return codec::ToJsonValue(schema); }

core::Status UnmarshalYAML(SchemaV2& schema, const YAML::Node& node) {
  auto generic = codec::YamlToJson(node);
  if (!generic) return core::Fail(generic.error());
  auto json = codec::EncodeJson(*generic);
  if (!json) return core::Fail(json.error());
  return schema.UnmarshalJSON(*json);
}

core::Status SchemaV2::UnmarshalJSON(std::string_view json) {
  auto checked = codec::CheckJsonText(json);
  if (!checked) return core::Fail(checked.error());
  return schema::UnmarshalJSON(*this, codec::JsonText(*checked));
}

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
