#include "core/codec/json_decode.hpp"

#include <cmath>

#include "core/numbers.hpp"

namespace velquarin::codec::detail {

std::string NodeValue::number_literal() const { return NumberText(number()); }

std::string_view NodeValue::describe() const {
  if (node_.is_string()) return KindName(JsonKind::String);
  if (node_.is_number()) return KindName(JsonKind::Number);
  if (node_.is_boolean()) return KindName(JsonKind::Boolean);
  if (node_.is_array()) return KindName(JsonKind::Array);
  if (node_.is_object()) return KindName(JsonKind::Object);
  return KindName(JsonKind::Null);
}

void JsonIn::Mismatch(std::string value, std::string_view type) {
  if (first_) return;
  // The innermost record, without its package, and the keys that lead there.
  std::string_view record;
  if (depth_ > 0) {
    record = std::string_view(At(depth_ - 1).record, At(depth_ - 1).record_size);
    if (const auto dot = record.rfind('.'); dot != std::string_view::npos) record.remove_prefix(dot + 1);
  }
  std::string keys;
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

std::string NumberText(const JsonNumber& number) {
  if (const auto* d = std::get_if<double>(&number); d != nullptr && std::isfinite(*d)) {
    return core::FormatFloatJSON(*d);
  }
  return std::visit([](auto v) { return Json(v).dump(); }, number);
}

}  // namespace velquarin::codec::detail
