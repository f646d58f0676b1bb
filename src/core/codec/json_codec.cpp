/*
 * Holds the out-of-line parts of the JSON codec's run state. JsonOut appends foreign JSON text,
 * floats, times and generic values to its text, and generic arrays and objects recurse through
 * Generic using the output's Open, Item, Key and Close steps. JsonIn keeps only the first type
 * mismatch of a decoding run, with the record and key path that led to it, and Outcome turns that
 * into the run's status. The small helpers fold ASCII case for key matching and render a parsed
 * number as text for error messages.
 */
#include "core/codec/json_codec.hpp"

#include <fmt/format.h>

#include "core/numbers.hpp"

namespace velquarin::codec::detail {

namespace {

// JSON text that compacting leaves as it is: no blank at all (the usual
// self-written value has none), nothing this output escapes, and valid.
bool IsCompactAsItIs(std::string_view json, bool escape_html) {
  // Any blank may be insignificant whitespace, and with HTML escaping on, the listed bytes may
  // need rewriting; either case sends the text down the compacting path.
  for (const char c : json) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return false;
    if (escape_html && (c == '<' || c == '>' || c == '&' || static_cast<unsigned char>(c) == 0xE2)) return false;
  }
  // Only a text that also passes the syntax check is copied unchanged; any other text is left to
  // AppendCompactJson.
  return !CheckJsonSyntax(json).has_value();
}

}  // namespace

core::Status JsonOut::Foreign(std::string_view json) {
  if (IsCompactAsItIs(json, escape_html)) {
    // Indented output re-indents even a compact text, at the current depth.
    if (indent > 0) {
      AppendIndentedJson(text, json, indent, depth);
    } else {
      text.append(json);
    }
    return core::Ok();
  }
  if (indent <= 0) return AppendCompactJson(text, json, escape_html);
  // Indenting works from compact text, so a text that is not compact is first compacted into a
  // scratch string.
  std::string compact;
  if (auto status = AppendCompactJson(compact, json, escape_html); !status) return status;
  AppendIndentedJson(text, compact, indent, depth);
  return core::Ok();
}

core::Status JsonOut::Float(double x) {
  if (!std::isfinite(x)) return core::Fail(messages::JsonUnsupportedValue(x));
  text += core::FormatFloatJSON(x);
  return core::Ok();
}

core::Status JsonOut::Time(const core::Time& t) {
  // Written in place; the text never needs escapes.
  const std::size_t start = text.size();
  text += '"';
  t.AppendRFC3339Nano(text);
  // Year 12345 formats as "12345-…", whose fifth character is a digit, and a negative year starts
  // with '-'. Both are refused, and the text is cut back to where the time began, so no lone
  // opening quote is left.
  const std::string_view formatted = std::string_view(text).substr(start + 1);
  // Four-digit years only: "YYYY-" starts every time the format can read back.
  if (formatted.size() < 5 || formatted[0] == '-' || formatted[4] != '-') {
    text.resize(start);
    return core::Fail(std::string(messages::kTimeYearOutOfRange));
  }
  text += '"';
  return core::Ok();
}

core::Status JsonOut::Generic(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      text += "null";
      return core::Ok();
    case Json::value_t::boolean:
      text += value.get<bool>() ? "true" : "false";
      return core::Ok();
    case Json::value_t::number_integer:
      text += std::to_string(value.get<std::int64_t>());
      return core::Ok();
    case Json::value_t::number_unsigned:
      text += std::to_string(value.get<std::uint64_t>());
      return core::Ok();
    case Json::value_t::number_float:
      return Float(value.get<double>());
    case Json::value_t::string:
      String(value.get_ref<const std::string&>());
      return core::Ok();
    case Json::value_t::array: {
      Open('[');
      for (std::size_t i = 0; i < value.size(); ++i) {
        Item(i == 0);
        if (auto status = Generic(value[i]); !status) return status;
      }
      Close(']', value.empty());
      return core::Ok();
    }
    case Json::value_t::object: {
      // Generic objects are written with their keys in ascending byte order.
      std::vector<const Json::object_t::value_type*> members;
      for (const auto& member : value.get_ref<const Json::object_t&>()) members.push_back(&member);
      std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
      Open('{');
      for (std::size_t i = 0; i < members.size(); ++i) {
        Key(i == 0, members[i]->first);
        if (auto status = Generic(members[i]->second); !status) return status;
      }
      Close('}', members.empty());
      return core::Ok();
    }
    case Json::value_t::binary:
      break;
  }
  return core::Fail(messages::JsonUnsupportedType("[]uint8"));
}

std::string_view NodeValue::describe() const {
  if (node_.is_string()) return KindName(JsonKind::String);
  if (node_.is_number()) return KindName(JsonKind::Number);
  if (node_.is_boolean()) return KindName(JsonKind::Boolean);
  if (node_.is_array()) return KindName(JsonKind::Array);
  if (node_.is_object()) return KindName(JsonKind::Object);
  return KindName(JsonKind::Null);
}

void JsonIn::Mismatch(std::string value, std::string_view type) {
  // Only the first mismatch is kept; later ones are dropped while the run goes on.
  if (first_) return;
  // The innermost record, without its package, and the keys that lead there.
  std::string_view record;
  if (depth_ > 0) {
    record = std::string_view(At(depth_ - 1).record, At(depth_ - 1).record_size);
    if (const auto dot = record.rfind('.'); dot != std::string_view::npos) record.remove_prefix(dot + 1);
  }
  std::string keys;
  // Joins the keys of every open level with dots; for example, a field type inside a field fields
  // gives fields.type.
  for (std::size_t i = 0; i < depth_; ++i) {
    if (i > 0) keys += '.';
    keys.append(At(i).key, At(i).key_size);
  }
  first_ = core::Error(messages::JsonTypeError(value, record, keys, type));
}

core::Status JsonIn::Outcome() const {
  if (first_) return core::Fail(*first_);
  return core::Ok();
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded; every other byte, non-ASCII bytes included, must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string NumberText(const JsonNumber& number) {
  // A finite double gets the shortest form that reads back; integers, and doubles that are not
  // finite, go through the generic value's dump.
  if (const auto* d = std::get_if<double>(&number); d != nullptr && std::isfinite(*d)) {
    return core::FormatFloatJSON(*d);
  }
  return std::visit([](auto v) { return Json(v).dump(); }, number);
}

}  // namespace velquarin::codec::detail
