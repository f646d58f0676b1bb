/*
 * Converts between parsed YAML nodes, generic JSON values and the emitter's YamlOut tree, and
 * holds the out-of-line parts of a decoding run. YamlToJson turns a node into a generic value,
 * while GenericToYaml and NodeToYaml build YamlOut from a generic value or a raw node, putting
 * mapping keys in YamlKeyLess order. YamlIn gathers type mismatches and duplicate keys as message
 * texts, and Outcome folds them into a single failure once decoding is done. YamlOldBool and
 * ReadYamlTime are scalar readers that the header's ReadYaml calls for bools and times.
 */
#include "core/codec/yaml_codec.hpp"

#include <algorithm>
#include <map>
#include <string_view>

namespace velquarin::codec {

// Recurses through sequences and mappings, and a failing child returns at once, dropping the
// partly built value. A key counts as text only when it is a non-null scalar that resolves to a
// string or a timestamp, so a key such as 1 or true fails the whole conversion.
core::Result<Json> YamlToJson(const YAML::Node& node) {
  if (node.IsSequence()) {
    Json out = Json::array();
    for (const auto& item : node) {
      auto value = YamlToJson(item);
      if (!value) return value;
      out.push_back(std::move(*value));
    }
    return out;
  }
  if (node.IsMap()) {
    Json out = Json::object();
    for (const auto& entry : node) {
      // yaml-cpp's iterator hands out temporaries: keep copies of the nodes.
      const YAML::Node key = entry.first, item = entry.second;
      const bool text_key = key.IsScalar() && !IsNullNode(key) &&
                            (ResolveNode(key).tag == YamlTag::Str || ResolveNode(key).tag == YamlTag::Timestamp);
      if (!text_key) return core::Fail(messages::JsonUnsupportedType("map[interface {}]interface {}"));
      auto value = YamlToJson(item);
      if (!value) return value;
      // Assigning through operator[] means that a key occurring twice keeps only its last value.
      out[key.Scalar()] = std::move(*value);
    }
    return out;
  }
  // Null is tested before resolving, so a null node never reaches the scalar switch.
  if (IsNullNode(node)) return Json(nullptr);
  const YamlScalar s = ResolveNode(node);
  switch (s.tag) {
    case YamlTag::Bool:
      return Json(s.boolean);
    case YamlTag::Int:
      // is_unsigned picks the uint64 constructor, so the generic value keeps the unsigned type
      // that the reader resolved.
      return s.is_unsigned ? Json(s.unsigned_integer) : Json(s.integer);
    case YamlTag::Float:
      return Json(s.real);
    case YamlTag::Null:
      return Json(nullptr);
    // Strings, timestamps and any other resolved tag become text.
    default:
      return Json(s.text);
  }
}

namespace detail {

// Numbers and booleans become plain scalars, and strings go through YamlOut::Text. The first child
// that fails stops the recursion, and binary is the only kind that fails. Null and discarded leave
// the switch and end as a Null output.
core::Status GenericToYaml(const Json& value, YamlOut& out) {
  switch (value.type()) {
    case Json::value_t::boolean:
      out = YamlOut::Plain(value.get<bool>() ? "true" : "false");
      return core::Ok();
    case Json::value_t::number_integer:
      out = YamlOut::Plain(std::to_string(value.get<std::int64_t>()));
      return core::Ok();
    case Json::value_t::number_unsigned:
      out = YamlOut::Plain(std::to_string(value.get<std::uint64_t>()));
      return core::Ok();
    case Json::value_t::number_float:
      out = YamlOut::Plain(core::FormatFloatYAML(value.get<double>()));
      return core::Ok();
    case Json::value_t::string:
      out = YamlOut::Text(value.get<std::string>());
      return core::Ok();
    case Json::value_t::array:
      out = YamlOut::Sequence();
      for (const auto& item : value) {
        out.items.emplace_back();
        if (auto status = GenericToYaml(item, out.items.back()); !status) return status;
      }
      return core::Ok();
    case Json::value_t::object: {
      // Pointers are sorted so the members are not copied, and YamlKeyLess replaces the insertion
      // order the object kept. The sort is stable, so keys equal under it keep their order.
      std::vector<const Json::object_t::value_type*> members;
      for (const auto& member : value.get_ref<const Json::object_t&>()) members.push_back(&member);
      std::stable_sort(members.begin(), members.end(),
                       [](auto* a, auto* b) { return YamlKeyLess(a->first, b->first); });
      out = YamlOut::Mapping();
      for (const auto* member : members) {
        out.entries.emplace_back(member->first, YamlOut());
        if (auto status = GenericToYaml(member->second, out.entries.back().second); !status) return status;
      }
      return core::Ok();
    }
    case Json::value_t::binary:
      return core::Fail(messages::JsonUnsupportedType("[]uint8"));
    case Json::value_t::null:
    case Json::value_t::discarded:
      break;
  }
  out = YamlOut::Null();
  return core::Ok();
}

// Never fails. A non-scalar key becomes the empty text. Scalars that resolve to strings become
// Text, null ones become Null, and the rest become Plain with the node's own spelling rather than
// a reformatted value.
void NodeToYaml(const YAML::Node& node, YamlOut& out) {
  switch (node.Type()) {
    case YAML::NodeType::Map: {
      out = YamlOut::Mapping();
      for (const auto& entry : node) {
        const YAML::Node key = entry.first, value = entry.second;
        out.entries.emplace_back(key.IsScalar() ? key.Scalar() : "", YamlOut());
        NodeToYaml(value, out.entries.back().second);
      }
      // Entries are sorted only after all of them are built, giving the same key order that
      // GenericToYaml uses.
      std::stable_sort(out.entries.begin(), out.entries.end(),
                       [](const auto& a, const auto& b) { return YamlKeyLess(a.first, b.first); });
      return;
    }
    case YAML::NodeType::Sequence:
      out = YamlOut::Sequence();
      for (const auto& item : node) {
        out.items.emplace_back();
        NodeToYaml(item, out.items.back());
      }
      return;
    case YAML::NodeType::Scalar: {
      const YamlScalar scalar = ResolveNode(node);
      if (scalar.tag == YamlTag::Str) {
        out = YamlOut::Text(scalar.text);
      } else {
        out = scalar.tag == YamlTag::Null ? YamlOut::Null() : YamlOut::Plain(node.Scalar());
      }
      return;
    }
    // Any other node type, such as an undefined node, is written as null.
    default:
      out = YamlOut::Null();
  }
}

// A value is shown only for a scalar, and only while no secret record is being read (secret_depth_
// is 0). Sequences, mappings and anything inside a Secrecy scope are reported with an empty text
// and shown false.
void YamlIn::Mismatch(const YAML::Node& node, std::string_view type) {
  const bool scalar = !node.IsSequence() && !node.IsMap();
  const bool shown = scalar && secret_depth_ == 0;
  errors_.push_back(messages::YamlTypeError(LineOf(node), ShortTag(node), shown ? node.Scalar() : "", shown, type));
}

bool YamlIn::CheckUniqueKeys(const YAML::Node& mapping) {
  std::vector<YAML::Node> keys;
  // keys holds copies of the nodes, so the scalar texts that the map below views stay alive while
  // it is used.
  for (const auto& entry : mapping) keys.push_back(entry.first);
  // Where each key text first occurs, one look-up per key: a mapping read
  // from outside may hold any number of keys. Ordered rather than hashed, as
  // keys could be chosen to collide under a hash of fixed seed.
  std::map<std::string_view, std::size_t> first;
  bool unique = true;
  for (std::size_t j = 0; j < keys.size(); ++j) {
    if (!keys[j].IsScalar()) continue;
    const auto [earlier, added] = first.try_emplace(keys[j].Scalar(), j);
    if (added) continue;
    // Every repeat is reported against the line of the first occurrence. For keys a, b, a, a, two
    // errors are reported, and both point at the first a.
    errors_.push_back(messages::YamlDuplicateKey(LineOf(keys[j]), keys[j].Scalar(), LineOf(keys[earlier->second])));
    unique = false;
  }
  return unique;
}

core::Status YamlIn::Outcome() const {
  if (errors_.empty()) return core::Ok();
  // All collected messages go into one failure, in the order they were found.
  return core::Fail(messages::YamlTypeErrors(errors_));
}

// Matches the listed spellings exactly as written, so yEs is not accepted. On no match it returns
// false and leaves value untouched.
bool YamlOldBool(std::string_view text, bool& value) {
  static constexpr std::string_view kTrue[] = {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON"};
  static constexpr std::string_view kFalse[] = {"n", "N", "no", "No", "NO", "off", "Off", "OFF"};
  if (std::find(std::begin(kTrue), std::end(kTrue), text) != std::end(kTrue)) {
    value = true;
    return true;
  }
  if (std::find(std::begin(kFalse), std::end(kFalse), text) != std::end(kFalse)) {
    value = false;
    return true;
  }
  return false;
}

core::Status ReadYamlTime(YamlIn& in, const YAML::Node& node, core::Time& out) {
  // A non-scalar is only recorded and decoding goes on. A scalar that does not parse as RFC 3339
  // instead stops the whole decode with the parse error.
  if (!node.IsScalar()) {
    in.Mismatch(node, "time.Time");
    return core::Ok();
  }
  auto parsed = core::Time::ParseRFC3339(node.Scalar());
  if (!parsed) return core::Fail(parsed.error());
  out = *parsed;
  return core::Ok();
}

}  // namespace detail
}  // namespace velquarin::codec
