#include "core/codec/json_codec.hpp"

#include <fmt/format.h>

#include "core/numbers.hpp"

namespace velquarin::codec::detail {

core::Status JsonOut::Float(double x) {
  if (!std::isfinite(x)) return core::Fail(messages::JsonUnsupportedValue(x));
  text += core::FormatFloatJSON(x);
  return core::Ok();
}

core::Status JsonOut::Time(const core::Time& t) {
  const std::string formatted = t.FormatRFC3339Nano();
  // Four-digit years only: "YYYY-" starts every time the format can read back.
  if (formatted.size() < 5 || formatted[0] == '-' || formatted[4] != '-') {
    return core::Fail(std::string(messages::kTimeYearOutOfRange));
  }
  String(formatted);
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
      text += '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) text += ',';
        if (auto status = Generic(value[i]); !status) return status;
      }
      text += ']';
      return core::Ok();
    }
    case Json::value_t::object: {
      // Generic objects are written with their keys in ascending byte order.
      std::vector<const Json::object_t::value_type*> members;
      for (const auto& member : value.get_ref<const Json::object_t&>()) members.push_back(&member);
      std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->first < b->first; });
      text += '{';
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) text += ',';
        String(members[i]->first);
        text += ':';
        if (auto status = Generic(members[i]->second); !status) return status;
      }
      text += '}';
      return core::Ok();
    }
    case Json::value_t::binary:
      break;
  }
  return core::Fail(messages::JsonUnsupportedType("[]uint8"));
}

std::string JsonIn::Describe(const Json& node) {
  if (node.is_string()) return "string";
  if (node.is_number()) return "number";
  if (node.is_boolean()) return "bool";
  if (node.is_array()) return "array";
  if (node.is_object()) return "object";
  return "null";
}

void JsonIn::Mismatch(std::string value, std::string_view type) {
  if (first_) return;
  first_ = core::Error(messages::JsonTypeError(value, struct_, fmt::format("{}", fmt::join(path_, ".")), type));
}

JsonIn::Scope JsonIn::Enter(std::string_view record_name, std::string_view key) {
  const std::string_view saved = struct_;
  const auto dot = record_name.rfind('.');
  struct_ = dot == std::string_view::npos ? record_name : record_name.substr(dot + 1);
  path_.push_back(key);
  return Scope{*this, saved};
}

core::Status JsonIn::Outcome() const {
  if (first_) return core::Fail(*first_);
  return core::Ok();
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string NumberText(const Json& node) {
  if (node.is_number_float()) {
    const double v = node.get<double>();
    if (std::isfinite(v)) return core::FormatFloatJSON(v);
  }
  return node.dump();
}

core::Status ReadJsonTime(const Json& node, core::Time& out) {
  if (node.is_null()) return core::Ok();
  if (!node.is_string()) return core::Fail(std::string(messages::kTimeNotJsonString));
  auto parsed = core::Time::ParseRFC3339(node.get_ref<const std::string&>());
  if (!parsed) return core::Fail(parsed.error());
  out = *parsed;
  return core::Ok();
}

}  // namespace velquarin::codec::detail
