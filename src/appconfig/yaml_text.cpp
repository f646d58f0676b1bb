/*
 * Adapts yaml-cpp nodes to this package's records. YamlDecoder's typed reads leave a target
 * untouched on null and record each mismatch or repeated key as one message line instead of
 * stopping, so Finish reports them all at once. NodeOut turns a parsed tree into the writer's
 * input, keeping strings as texts and other scalars as written.
 */
#include "appconfig/yaml_text.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "core/codec/messages.hpp"
#include "core/codec/yaml_reader.hpp"
#include "core/codec/yaml_scalar.hpp"

namespace velquarin::appconfig {
namespace {

namespace messages = codec::messages;

// A nested error that starts with this heading is a list of type errors in the same form as this
// decoder's own.
constexpr std::string_view kTypeErrorsHeading = "yaml: unmarshal errors:\n  ";

// The booleans of older YAML, which a boolean field still takes.
std::optional<bool> OldBool(std::string_view s) {
  // Matching is exact, one listed spelling at a time; for example "yEs" matches neither list and
  // stays a type error.
  for (std::string_view yes : {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON"}) {
    if (s == yes) return true;
  }
  for (std::string_view no : {"n", "N", "no", "No", "NO", "off", "Off", "OFF"}) {
    if (s == no) return false;
  }
  return std::nullopt;
}

}  // namespace

core::Result<YAML::Node> LoadFirstDocument(std::string_view bytes) {
  auto document = codec::LoadFirstYamlDocument(bytes);
  if (!document) return core::Fail(document.error());
  // A missing document becomes a null node, which the decoder's reads treat as leaving targets
  // unchanged.
  return document->value_or(YAML::Node());
}

std::string YamlDecoder::Key(const YAML::Node& key) { return key.IsScalar() ? key.Scalar() : ""; }

void YamlDecoder::Text(const YAML::Node& value, std::string& out) {
  if (value.IsNull()) return;
  // Any scalar counts as text, so a number written as 8080 is read as "8080"; a mapping or a
  // sequence is a mismatch.
  if (!value.IsScalar()) return Mismatch(value, "string");
  out = value.Scalar();
}

void YamlDecoder::Bool(const YAML::Node& value, bool& out) {
  if (value.IsNull()) return;
  if (!value.IsScalar()) return Mismatch(value, "bool");
  const codec::YamlScalar scalar = codec::ResolveNode(value);
  // The scalar's resolved tag decides. A boolean is taken directly, a string scalar is tried
  // against the older forms, and anything else is a mismatch.
  if (scalar.tag == codec::YamlTag::Bool) {
    out = scalar.boolean;
  } else if (auto old = scalar.tag == codec::YamlTag::Str ? OldBool(scalar.text) : std::nullopt) {
    out = *old;
  } else {
    Mismatch(value, "bool");
  }
}

bool YamlDecoder::IsMapping(const YAML::Node& value, std::string_view type) {
  if (!value.IsMap()) {
    // A null node counts as absent rather than as an error, and the caller skips decoding it.
    if (!value.IsNull()) Mismatch(value, type);
    return false;
  }
  // The parser keeps a repeated key; reading it would let the last one win silently.
  std::map<std::string, int> first_lines;
  for (const auto& entry : value) {
    if (!entry.first.IsScalar()) continue;
    const int line = codec::LineOf(entry.first);
    auto [first, inserted] = first_lines.emplace(entry.first.Scalar(), line);
    if (!inserted) errors_.push_back(messages::YamlDuplicateKey(line, entry.first.Scalar(), first->second));
  }
  // Repeated keys are recorded, but the node is still reported as a mapping, so the caller goes on
  // reading its entries.
  return true;
}

void YamlDecoder::Mismatch(const YAML::Node& value, std::string_view type) {
  errors_.push_back(messages::YamlTypeError(codec::LineOf(value), codec::ShortTag(value),
                                            value.IsScalar() ? value.Scalar() : "", value.IsScalar(), type));
}

void YamlDecoder::Fail(const core::Error& error) {
  std::string_view text = error.message();
  // Its lines join ours under one heading.
  if (text.starts_with(kTypeErrorsHeading)) text.remove_prefix(kTypeErrorsHeading.size());
  errors_.emplace_back(text);
}

core::Status YamlDecoder::Finish() const {
  if (errors_.empty()) return core::Ok();
  return core::Fail(messages::YamlTypeErrors(errors_));
}

void SortKeys(codec::YamlOut& mapping) {
  std::stable_sort(mapping.entries.begin(), mapping.entries.end(),
                   [](const auto& a, const auto& b) { return codec::YamlKeyLess(a.first, b.first); });
}

codec::YamlOut NodeOut(const YAML::Node& node, bool sort_keys) {
  switch (node.Type()) {
    case YAML::NodeType::Map: {
      codec::YamlOut out = codec::YamlOut::Mapping();
      for (const auto& entry : node) {
        out.entries.emplace_back(YamlDecoder::Key(entry.first), NodeOut(entry.second, sort_keys));
      }
      // The sort is stable, so keys that compare equal keep their parsed order.
      if (sort_keys) SortKeys(out);
      return out;
    }
    case YAML::NodeType::Sequence: {
      codec::YamlOut out = codec::YamlOut::Sequence();
      for (const auto& item : node) out.items.push_back(NodeOut(item, sort_keys));
      return out;
    }
    case YAML::NodeType::Scalar: {
      const codec::YamlScalar scalar = codec::ResolveNode(node);
      if (scalar.tag == codec::YamlTag::Str) return codec::YamlOut::Text(scalar.text);
      // Scalars that are not strings are emitted plain from their source text, keeping their type;
      // a resolved null becomes an explicit null.
      if (scalar.tag != codec::YamlTag::Null) return codec::YamlOut::Plain(node.Scalar());
      return codec::YamlOut::Null();
    }
    default:
      return codec::YamlOut::Null();
  }
}

}  // namespace velquarin::appconfig
