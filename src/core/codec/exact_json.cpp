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

struct Member {
  std::string key;
  std::string value;
};

// An array or object being written. Arrays go straight into their target;
// objects keep their members until they close, to sort them.
struct Level {
  bool object = false;
  bool first = true;
  std::string* target = nullptr;
  std::vector<Member> members;
};

void CloseObject(Level& level) {
  auto& members = level.members;
  std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
  std::string& out = *level.target;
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
}

}  // namespace

core::Status AppendJsonNumber(std::string& out, std::string_view literal) {
  if (literal.find_first_of(".eE") == std::string_view::npos) {
    out.append(literal);
    return core::Ok();
  }
  const double value = std::get<double>(ReadJsonNumberLiteral(literal));
  if (!std::isfinite(value)) {
    return core::Fail(messages::JsonTypeError("number " + std::string(literal), "", "", "float64"));
  }
  out += core::FormatFloatJSON(value);
  return core::Ok();
}

core::Status AppendExactJson(std::string& out, std::string_view json) {
  auto checked = CheckJsonText(json);
  if (!checked) return core::Fail(checked.error());
  // Iterative, so that the deepest nesting the syntax check lets through
  // needs no deep stack.
  std::vector<Level> levels;
  JsonCursor cursor(*checked);
  std::string text;
  std::string written;
  // Writes the scalar at the cursor into `into`, or opens the container there.
  auto value = [&](std::string& into) -> core::Status {
    switch (cursor.Peek()) {
      case JsonKind::Array:
        cursor.Enter();
        into += '[';
        levels.push_back(Level{.object = false, .first = true, .target = &into, .members = {}});
        return core::Ok();
      case JsonKind::Object:
        cursor.Enter();
        levels.push_back(Level{.object = true, .first = true, .target = &into, .members = {}});
        return core::Ok();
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
    }
    return core::Ok();
  };

  if (auto status = value(written); !status) return status;
  std::string scratch;
  while (!levels.empty()) {
    Level& level = levels.back();
    const bool first = level.first;
    level.first = false;
    core::Status status = core::Ok();
    if (!level.object) {
      if (!cursor.NextElement(first)) {
        *level.target += ']';
        levels.pop_back();
        continue;
      }
      std::string& into = *level.target;
      if (!first) into += ',';
      status = value(into);
    } else {
      std::string_view key;
      if (!cursor.NextMember(first, scratch, key)) {
        CloseObject(level);
        levels.pop_back();
        continue;
      }
      level.members.push_back(Member{.key = std::string(key), .value = {}});
      status = value(level.members.back().value);
    }
    if (!status) return status;
  }
  out += written;
  return core::Ok();
}

core::Result<std::string> MarshalJSON(const ExactJson& value) {
  if (value.text.empty()) return std::string("null");
  std::string out;
  if (auto status = AppendExactJson(out, value.text); !status) return core::Fail(status.error());
  return out;
}

core::Status UnmarshalJSON(ExactJson& value, JsonValue& json) {
  value.text.assign(json.Text());
  return core::Ok();
}

core::Result<Json> MarshalYAML(const ExactJson& value) {
  if (value.text.empty()) return Json();
  return ParseJson(value.text);
}

}  // namespace velquarin::codec
