#pragma once
// Typed stream schemas: fields of three kinds, an optional primary key and
// watermarks. On the wire each field is an object whose "kind" tells its kind;
// the YAML form is the JSON form read back as generic values.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/codec/types.hpp"
#include "core/error.hpp"

namespace velquarin::service::v1alpha2::schema {

using Type = std::string;     // a field's data type, as the platform spells it
using Kind = std::string;     // "physical", "computed" or "metadata"
using Version = std::string;  // the schema form of a request or response

inline constexpr std::string_view KindPhysical = "physical";
inline constexpr std::string_view KindComputed = "computed";
inline constexpr std::string_view KindMetadata = "metadata";

inline constexpr std::string_view VersionV1Alpha2 = "v1alpha2";  // the flat schema
inline constexpr std::string_view VersionV2 = "v2";              // SchemaV2

// Each field object is written with "<", ">" and "&" escaped, also inside a
// document that does not escape them (kJsonEscapesHtml).
struct PhysicalField {
  std::string Name;
  schema::Type Type;

  static constexpr auto Codec() {
    return codec::Record("schema.PhysicalField", codec::Constant("kind", KindPhysical),
                         codec::Field("name", &PhysicalField::Name),
                         codec::Field("type", &PhysicalField::Type).As("schema.Type"));
  }
  static constexpr bool kJsonEscapesHtml = true;
  bool operator==(const PhysicalField&) const = default;
};

struct ComputedField {
  std::string Name;
  std::string Expression;

  static constexpr auto Codec() {
    return codec::Record("schema.ComputedField", codec::Constant("kind", KindComputed),
                         codec::Field("name", &ComputedField::Name),
                         codec::Field("expression", &ComputedField::Expression));
  }
  static constexpr bool kJsonEscapesHtml = true;
  bool operator==(const ComputedField&) const = default;
};

struct MetadataField {
  std::string Name;
  schema::Type Type;
  std::string Key;

  static constexpr auto Codec() {
    return codec::Record("schema.MetadataField", codec::Constant("kind", KindMetadata),
                         codec::Field("name", &MetadataField::Name),
                         codec::Field("type", &MetadataField::Type).As("schema.Type"),
                         codec::Field("key", &MetadataField::Key).OmitEmpty());
  }
  static constexpr bool kJsonEscapesHtml = true;
  bool operator==(const MetadataField&) const = default;
};

// The closed family of schema fields.
using FieldV2 = std::variant<PhysicalField, ComputedField, MetadataField>;

struct Constraints {
  codec::List<std::string> PrimaryKey;

  static constexpr auto Codec() {
    return codec::Record("schema.Constraints", codec::Field("primary_key", &Constraints::PrimaryKey).OmitEmpty());
  }
  bool operator==(const Constraints&) const = default;
};

struct Watermark {
  std::string Name;
  std::string Expression;

  static constexpr auto Codec() {
    return codec::Record("schema.Watermark", codec::Field("name", &Watermark::Name),
                         codec::Field("expression", &Watermark::Expression));
  }
  bool operator==(const Watermark&) const = default;
};

struct SchemaV2 {
  codec::List<FieldV2> Fields;
  std::optional<schema::Constraints> Constraints;
  // Absent and present-but-empty differ when an update merges schemas.
  codec::List<std::optional<Watermark>> Watermarks;

  static constexpr auto Codec() {
    return codec::Record("schema.SchemaV2", codec::Field("fields", &SchemaV2::Fields),
                         codec::Field("constraints", &SchemaV2::Constraints).OmitEmpty(),
                         codec::Field("watermarks", &SchemaV2::Watermarks).OmitEmpty());
  }
  bool operator==(const SchemaV2&) const = default;

  // Fills the schema from JSON text: the document's fields are appended to
  // those it holds; constraints and watermarks become the document's.
  core::Status UnmarshalJSON(std::string_view json);
  // The generic value the YAML writer emits: the JSON form, keys ascending.
  [[nodiscard]] core::Result<codec::Json> MarshalYAML() const;
  // Reads a YAML node through the JSON form.
  core::Status UnmarshalYAML(const YAML::Node& node);
};

// Codec hooks of SchemaV2 (the members above call them).
core::Status UnmarshalJSON(SchemaV2& schema, codec::JsonValue& json);
core::Result<codec::Json> MarshalYAML(const SchemaV2& schema);
core::Status UnmarshalYAML(SchemaV2& schema, const YAML::Node& node);

// The older, flat schema form: a list of name and type pairs.
struct FlatField {
  std::string Name;
  schema::Type Type;

  static constexpr auto Codec() {
    return codec::Record("schema.FlatField", codec::Field("name", &FlatField::Name),
                         codec::Field("type", &FlatField::Type).As("schema.Type"));
  }
  bool operator==(const FlatField&) const = default;
};

// "v2" when a SchemaV2 is given, "v1alpha2" for a non-empty flat schema, ""
// for neither; both is an error.
core::Result<Version> ValidateAtMostOneSchemaProvided(const codec::List<std::optional<FlatField>>& schema,
                                                      const std::optional<SchemaV2>& schema_v2);
// As above, and neither is an error too.
core::Result<Version> ValidateExactlyOneSchemaProvided(const codec::List<std::optional<FlatField>>& schema,
                                                       const std::optional<SchemaV2>& schema_v2);

}  // namespace velquarin::service::v1alpha2::schema
