#include "core/codec/json_repair.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/codec/json_cursor.hpp"
#include "core/codec/json_reader.hpp"
#include "core/codec/json_scanner.hpp"
#include "core/codec/json_syntax.hpp"
#include "core/codec/json_write.hpp"
#include "core/codec/messages.hpp"
#include "core/codec/plain_run.hpp"
#include "core/utf8.hpp"

namespace velquarin::codec {
namespace {

using detail::IsHex;

// Whether the nesting of a valid text goes deeper than `limit`.
bool DeeperThan(std::string_view json, std::size_t limit) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < json.size(); ++i) {
    switch (json[i]) {
      case '"':
        i = JsonStringEnd(json, i);
        break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The code unit of the \uXXXX escape at s[i] ('\\'), or -1 when there is none.
int EscapeUnit(std::string_view s, std::size_t i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  int v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    if (!IsHex(static_cast<unsigned char>(s[k]))) return -1;
    v = v * 16 + HexValue(s[k]);
  }
  return v;
}

// Writes the object's members, each key once: in its first place, with its
// last value. True when a key was given more than once.
bool CloseObject(std::vector<JsonMember>& members, std::string& out) {
  std::unordered_map<std::string_view, std::size_t> first;
  bool repeated = false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto [at, added] = first.try_emplace(members[i].key, i);
    if (added) continue;
    repeated = true;
    members[at->second].value = std::move(members[i].value);
    members[i].value.clear();
  }
  out += '{';
  bool comma = false;
  for (const JsonMember& member : members) {
    if (member.value.empty()) continue;  // a JSON value is never empty
    if (comma) out += ',';
    comma = true;
    AppendJsonString(out, member.key, false);
    out += ':';
    out += member.value;
  }
  out += '}';
  return repeated;
}

// The checked text with each object's repeated keys joined (CloseObject),
// compact, values as written; nothing when no object repeats a key.
std::optional<std::string> JoinRepeatedKeys(const CheckedJson& checked) {
  JsonCursor cursor(checked);
  std::string out;
  bool repeated = false;
  (void)CopyJsonValue(
      cursor, out,
      [&cursor](std::string& into) {
        into += cursor.ReadRaw();
        return core::Ok();
      },
      [&repeated](std::vector<JsonMember>& members, std::string& into) {
        repeated = CloseObject(members, into) || repeated;
        return core::Ok();
      });
  if (!repeated) return std::nullopt;
  return out;
}

}  // namespace

// So that the parser reads what the platform's decoder reads.
std::string RepairJsonStrings(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool in_string = false;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (!in_string) {
      in_string = c == '"';
      out += c;
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = false;
      out += c;
      ++i;
    } else if (c == '\\') {
      const int unit = EscapeUnit(s, i);
      if (unit >= 0xD800 && unit <= 0xDFFF) {
        const int next = EscapeUnit(s, i + 6);
        if (unit < 0xDC00 && next >= 0xDC00 && next <= 0xDFFF) {
          out.append(s.substr(i, 12));
          i += 12;
        } else {
          out += "\\ufffd";
          i += 6;
        }
      } else {
        out.append(s.substr(i, 2));
        i += 2;
      }
    } else {
      const core::Rune r = core::DecodeRune(s, i);
      if (r.invalid()) {
        core::AppendRune(out, core::kReplacementRune);
      } else {
        out.append(s.substr(i, r.size));
      }
      i += r.size;
    }
  }
  return out;
}

core::Result<std::string> ReadableJson(std::string_view text) {
  auto checked = CheckJsonText(text);
  if (!checked) return core::Fail(checked.error());
  if (DeeperThan(text, kMaxJsonReadDepth)) return core::Fail(std::string(messages::kMaxDepth));
  if (auto joined = JoinRepeatedKeys(*checked)) return RepairJsonStrings(*joined);
  return RepairJsonStrings(text);
}

core::Result<Json> ParseJson(std::string_view text) {
  if (auto checked = CheckJson(text); !checked) return core::Fail(checked.error());
  // A generic value copies its members recursively, once per level: deeper
  // than the reader goes, the stack could run out.
  if (DeeperThan(text, kMaxJsonReadDepth)) return core::Fail(std::string(messages::kMaxDepth));
  try {
    return Json::parse(RepairJsonStrings(text));
  } catch (const Json::out_of_range& e) {
    // A number beyond the range of a double: "... number overflow parsing '1e400'".
    const std::string what = e.what();
    const auto open = what.find('\'');
    const std::string literal = open == std::string::npos ? what : what.substr(open + 1, what.size() - open - 2);
    return core::Fail(messages::JsonTypeError(messages::NumberValue(literal), "", "", "float64"));
  } catch (const Json::exception& e) {
    return core::Fail(e.what());
  }
}

}  // namespace velquarin::codec
