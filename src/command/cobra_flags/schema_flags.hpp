#pragma once
// Flags that add to a request's schema: physical, computed and metadata
// fields, watermarks and primary-key fields. Each occurrence acts at once, in
// command-line order across all five, and creates the schema when the request
// has none. The request's schema is held by reference: it must outlive the flag.

#include <optional>
#include <string>

#include <re2/re2.h>

#include "cli/flag.hpp"
#include "command/cobra_flags/flag_support.hpp"
#include "core/error.hpp"
#include "sdk/service/v1alpha2/schema/schema.hpp"

namespace velquarin::command::cobra_flags {

using OptionalSchema = std::optional<service::v1alpha2::schema::SchemaV2>;

// "@key" at the end of a metadata field's type.
extern const re2::RE2 MetadataAtKeyMatcher;

// What the five schema values share: the schema they write into. They render
// as "" and name their syntax as their type, the placeholder help shows.
class SchemaFlagValueBase : public FlagValueBase {
 public:
  explicit SchemaFlagValueBase(OptionalSchema& schema) : schema_(schema) {}
  [[nodiscard]] std::string String() const override { return ""; }

 protected:
  // The request's schema, created empty when it has none.
  service::v1alpha2::schema::SchemaV2& ensureSchema();

 private:
  OptionalSchema& schema_;
};

// <name>=<type>: appends a physical field.
class PhysicalFieldFlagValue final : public SchemaFlagValueBase {
 public:
  using SchemaFlagValueBase::SchemaFlagValueBase;
  core::Status Set(const std::string& text) override;
  [[nodiscard]] std::string Type() const override { return "<name>=<type>"; }
};

// <name>=<expression>: appends a computed field.
class ComputedFieldFlagValue final : public SchemaFlagValueBase {
 public:
  using SchemaFlagValueBase::SchemaFlagValueBase;
  core::Status Set(const std::string& text) override;
  [[nodiscard]] std::string Type() const override { return "<name>=<expression>"; }
};

// <name>=<type>[@<key>]: appends a metadata field; the key defaults to the name.
class MetadataFieldFlagValue final : public SchemaFlagValueBase {
 public:
  using SchemaFlagValueBase::SchemaFlagValueBase;
  core::Status Set(const std::string& text) override;
  [[nodiscard]] std::string Type() const override { return "<name>=<type>[@<key>]"; }
};

// <name>=<expression>: appends a watermark; "" leaves a present, empty list.
class WatermarkFlagValue final : public SchemaFlagValueBase {
 public:
  using SchemaFlagValueBase::SchemaFlagValueBase;
  core::Status Set(const std::string& text) override;
  [[nodiscard]] std::string Type() const override { return "<name>=<expression>"; }
};

// One CSV record of field names, appended to the primary key; "" leaves a
// present, empty key.
class PrimaryKeyFlagValue final : public SchemaFlagValueBase {
 public:
  using SchemaFlagValueBase::SchemaFlagValueBase;
  core::Status Set(const std::string& text) override;
  [[nodiscard]] std::string Type() const override { return "<field-name>[,<field-name>]..."; }
};

// --field
cli::FlagPtr NewPhysicalFieldFlag(OptionalSchema& schema);
// --field-computed
cli::FlagPtr NewComputedFieldFlag(OptionalSchema& schema);
// --field-metadata
cli::FlagPtr NewMetadataFieldFlag(OptionalSchema& schema);
// --watermark
cli::FlagPtr NewWatermarkFlag(OptionalSchema& schema);
// --primary-key
cli::FlagPtr NewPrimaryKeyFlag(OptionalSchema& schema);

}  // namespace velquarin::command::cobra_flags
