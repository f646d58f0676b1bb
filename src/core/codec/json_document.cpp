#include "core/codec/json_document.hpp"

#include <vector>

#include "core/codec/json_syntax.hpp"
#include "core/codec/plain_run.hpp"
#include "core/codec/yaml_reader.hpp"

namespace velquarin::codec {

std::optional<std::string> ExplicitJsonKeys(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '{' || !CheckJson(text)) return std::nullopt;
  // Valid JSON: a key follows an object's '{' or a ',' within an object, and
  // no string holds a raw line break.
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::vector<bool> objects;  // the containers entered: true for an object
  bool key_next = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '{':
      case '[':
        objects.push_back(c == '{');
        key_next = c == '{';
        break;
      case '}':
      case ']':
        objects.pop_back();
        key_next = false;
        break;
      case ',':
        key_next = objects.back();
        break;
      case '"': {
        if (key_next) out += "? ";
        key_next = false;
        // The whole string, escapes and all.
        const std::size_t end = JsonStringEnd(text, i);
        out.append(text.substr(i, end + 1 - i));
        i = end;
        continue;
      }
      default:
        break;
    }
    out += c;
  }
  return out;
}

core::Result<std::optional<YAML::Node>> LoadFirstDocument(std::string_view text) {
  if (const auto explicit_keys = ExplicitJsonKeys(text)) return LoadFirstYamlDocument(*explicit_keys);
  return LoadFirstYamlDocument(text);
}

}  // namespace velquarin::codec
