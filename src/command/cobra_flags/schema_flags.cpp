/*
 * Set methods for the five schema values, each turning one occurrence's text into an entry of the
 * shared schema, plus the factories that wrap them as flags. Every Set calls ensureSchema first,
 * so even text that then fails leaves a schema in place. The name=value forms split at the first
 * "=" and trim Unicode white space from each part.
 */
#include "command/cobra_flags/schema_flags.hpp"

#include <memory>

#include "util/csv.hpp"

namespace velquarin::command::cobra_flags {

namespace schema = service::v1alpha2::schema;

// Matches "@", a key of letters, digits, "-" or "_", optional white space around that key, and
// then the end of the text.
const re2::RE2 MetadataAtKeyMatcher(R"(@\s*[-a-zA-Z0-9_]+\s*$)");

schema::SchemaV2& SchemaFlagValueBase::ensureSchema() {
  if (!schema_) schema_.emplace();
  return *schema_;
}

core::Status PhysicalFieldFlagValue::Set(const std::string& text) {
  schema::SchemaV2& target = ensureSchema();
  const auto parts = SplitAtFirstEquals(text);
  if (!parts) return core::Failf("invalid field specification `{}` - should be <name>=<type>", text);
  // Splitting at the first "=" lets the type hold further "=" signs.
  target.Fields.emplace_back(schema::PhysicalField{.Name = TrimSpace(parts->first), .Type = TrimSpace(parts->second)});
  return core::Ok();
}

core::Status ComputedFieldFlagValue::Set(const std::string& text) {
  schema::SchemaV2& target = ensureSchema();
  const auto parts = SplitAtFirstEquals(text);
  if (!parts) return core::Failf("invalid computed field specification `{}` - should be <name>=<expression>", text);
  target.Fields.emplace_back(
      schema::ComputedField{.Name = TrimSpace(parts->first), .Expression = TrimSpace(parts->second)});
  return core::Ok();
}

core::Status MetadataFieldFlagValue::Set(const std::string& text) {
  schema::SchemaV2& target = ensureSchema();
  const auto parts = SplitAtFirstEquals(text);
  if (!parts) {
    return core::Failf("invalid metadata field specification `{}` - should be <name>=<type>[@<key>]", text);
  }
  const std::string_view name = parts->first;
  std::string_view type = parts->second;
  // Without an "@key" the untrimmed name is the key, so " id =INT" gives key "id" after trimming.
  std::string_view key = name;
  // Searches the type part alone: "ts=TIMESTAMP @ event-time" yields type "TIMESTAMP" and key
  // "event-time" after trimming, while "x=MAP<a@b>" has no match because "@b" is not at the end.
  re2::StringPiece match;
  if (MetadataAtKeyMatcher.Match(re2::StringPiece(type.data(), type.size()), 0, type.size(), re2::RE2::UNANCHORED,
                                 &match, 1)) {
    // The match begins at the "@", so its offset within type splits the key off after it and the
    // type before it.
    const auto at = static_cast<std::size_t>(match.data() - type.data());
    key = type.substr(at + 1);
    type = type.substr(0, at);
  }
  target.Fields.emplace_back(
      schema::MetadataField{.Name = TrimSpace(name), .Type = TrimSpace(type), .Key = TrimSpace(key)});
  return core::Ok();
}

core::Status WatermarkFlagValue::Set(const std::string& text) {
  schema::SchemaV2& target = ensureSchema();
  if (text.empty()) {
    // "" replaces any watermarks earlier occurrences added: --watermark a=b --watermark "" leaves
    // an empty list, to which later occurrences append again.
    target.Watermarks = decltype(target.Watermarks)::Empty();
    return core::Ok();
  }
  const auto parts = SplitAtFirstEquals(text);
  if (!parts) return core::Failf("invalid watermark `{}` - should be <name>=<expression>", text);
  target.Watermarks.push_back(
      schema::Watermark{.Name = TrimSpace(parts->first), .Expression = TrimSpace(parts->second)});
  return core::Ok();
}

core::Status PrimaryKeyFlagValue::Set(const std::string& text) {
  schema::SchemaV2& target = ensureSchema();
  // Constraints are created even for "" and before the CSV is read, so a malformed list still
  // leaves them present.
  if (!target.Constraints) target.Constraints.emplace();
  auto& primaryKey = target.Constraints->PrimaryKey;
  if (text.empty()) {
    primaryKey = codec::List<std::string>::Empty();
    return core::Ok();
  }
  auto fields = util::ReadCSVRecord(text);
  if (!fields) return core::Fail(fields.error());
  // Fields append across occurrences: --primary-key a,b --primary-key c gives [a, b, c].
  primaryKey.insert(primaryKey.end(), fields->begin(), fields->end());
  return core::Ok();
}

namespace {

template <class Value>
cli::FlagPtr NewSchemaFlag(OptionalSchema& schema, std::string name, std::string usage) {
  // All five flags are built over the same schema reference, and none has a shorthand.
  return NewFlag(std::make_shared<Value>(schema), std::move(name), "", std::move(usage));
}

}  // namespace

cli::FlagPtr NewPhysicalFieldFlag(OptionalSchema& schema) {
  return NewSchemaFlag<PhysicalFieldFlagValue>(schema, "field", "define a physical field");
}

cli::FlagPtr NewComputedFieldFlag(OptionalSchema& schema) {
  return NewSchemaFlag<ComputedFieldFlagValue>(schema, "field-computed", "define a computed field");
}

cli::FlagPtr NewMetadataFieldFlag(OptionalSchema& schema) {
  return NewSchemaFlag<MetadataFieldFlagValue>(schema, "field-metadata", "define a metadata field");
}

cli::FlagPtr NewWatermarkFlag(OptionalSchema& schema) {
  return NewSchemaFlag<WatermarkFlagValue>(schema, "watermark", "define the watermark");
}

cli::FlagPtr NewPrimaryKeyFlag(OptionalSchema& schema) {
  return NewSchemaFlag<PrimaryKeyFlagValue>(schema, "primary-key", "define the primary key fields");
}

}  // namespace velquarin::command::cobra_flags
