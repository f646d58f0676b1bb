/*
 * Rewrites a JSON text in the one normal form that ExactJson prints. CheckJsonText validates it, a
 * cursor walks it, and CopyJsonValue copies its structure while the scalar callback and
 * CloseObject here decide how scalars and objects are written. Integer literals pass through as
 * text, so no digit is lost to a double.
 */
#include "core/codec/exact_json.hpp"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "core/codec/json_cursor.hpp"
#include "core/codec/json_decode.hpp"
#include "core/codec/json_text.hpp"
#include "core/codec/messages.hpp"
#include "core/numbers.hpp"

namespace velquarin::codec {
namespace {

// Keys in ascending order; of a key given twice, the later value.
core::Status CloseObject(std::vector<JsonMember>& members, std::string& out) {
  // The sort is stable, so equal keys keep their document order and the last of each run is the
  // later one: keys b, a, b become a, b, b, and only the second b is written.
  std::stable_sort(members.begin(), members.end(),
                   [](const JsonMember& a, const JsonMember& b) { return a.key < b.key; });
  out += '{';
  bool first = true;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;  // a later one wins
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, members[i].key, false);
    out += ':';
    out += members[i].value;
  }
  out += '}';
  return core::Ok();
}

}  // namespace

core::Status AppendJsonNumber(std::string& out, std::string_view literal) {
  // A literal with no fraction and no exponent is copied as it is, so -0 and a 30-digit integer
  // survive unchanged; 1.50 instead goes through its double and comes out as 1.5.
  if (literal.find_first_of(".eE") == std::string_view::npos) {
    out.append(literal);
    return core::Ok();
  }
  const double value = std::get<double>(ReadJsonNumberLiteral(literal));
  // A literal such as 1e400 reads as an infinity, which JSON cannot write, so it is reported as a
  // type error against float64.
  if (!std::isfinite(value)) {
    return core::Fail(messages::JsonTypeError(messages::NumberValue(literal), "", "", "float64"));
  }
  out += core::FormatFloatJSON(value);
  return core::Ok();
}

core::Status AppendExactJson(std::string& out, std::string_view json) {
  auto checked = CheckJsonText(json);
  if (!checked) return core::Fail(checked.error());
  JsonCursor cursor(*checked);
  std::string text;
  // The copy is built in its own string and appended only on success, so a failure partway leaves
  // `out` as it was.
  std::string written;
  // Each scalar in its normal form.
  const auto scalar = [&](std::string& into) -> core::Status {
    switch (cursor.Peek()) {
      case JsonKind::String:
        text.clear();
        cursor.ReadString(text);
        AppendJsonString(into, text, false);
        return core::Ok();
      case JsonKind::Number:
        return AppendJsonNumber(into, cursor.ReadRaw());
      case JsonKind::Boolean:
        into += cursor.ReadBool() ? "true" : "false";
        return core::Ok();
      case JsonKind::Null:
        cursor.Skip();
        into += "null";
        return core::Ok();
      case JsonKind::Array:
      case JsonKind::Object:
        break;  // opened by the copy, never a scalar
    }
    return core::Ok();
  };
  if (auto status = CopyJsonValue(cursor, written, scalar, CloseObject); !status) return status;
  out += written;
  return core::Ok();
}

core::Result<std::string> MarshalJSON(const ExactJson& value) {
  // An empty text holds no value and is written as null; MarshalYAML below gives a null generic
  // value for it likewise.
  if (value.text.empty()) return std::string("null");
  std::string out;
  if (auto status = AppendExactJson(out, value.text); !status) return core::Fail(status.error());
  return out;
}

core::Status UnmarshalJSON(ExactJson& value, JsonValue& json) {
  // Keeps the value's text exactly as the document wrote it; the normal form is applied only when
  // writing.
  value.text.assign(json.Text());
  return core::Ok();
}

core::Result<Json> MarshalYAML(const ExactJson& value) {
  if (value.text.empty()) return Json();
  return ParseJson(value.text);
}

}  // namespace velquarin::codec
