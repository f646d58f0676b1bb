#pragma once
// Block-style YAML output with four-space indentation, in the layout of the
// platform's own YAML writer: "key: value", sequences indented under their key
// ("    - item"), the contents of a sequence item two columns after its "- ",
// empty collections as [] and {}, multi-line texts as literal blocks, and texts
// quoted only when they would otherwise read back as something else.

#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace velquarin::codec {

struct YamlOut {
  enum class Kind {
    Plain,  // written as it is: null, booleans, numbers, times
    Text,   // a text, quoted or folded as it needs
    Sequence,
    Mapping,  // entries in the order given
  };

  Kind kind = Kind::Plain;
  std::string text = "null";
  std::vector<YamlOut> items;
  std::vector<std::pair<std::string, YamlOut>> entries;

  static YamlOut Plain(std::string t) { return {Kind::Plain, std::move(t), {}, {}}; }
  static YamlOut Text(std::string t) { return {Kind::Text, std::move(t), {}, {}}; }
  static YamlOut Null() { return Plain("null"); }
  static YamlOut Sequence() { return {Kind::Sequence, {}, {}, {}}; }
  static YamlOut Mapping() { return {Kind::Mapping, {}, {}, {}}; }
};

// One document, ending in a newline, without start or end markers. Two keys
// of one mapping that would be written the same (they differ only in bytes
// that are not UTF-8) are an error.
core::Result<std::string> EmitYaml(const YamlOut& root);

// A text as the writer puts a mapping key: on one line, plain where it reads
// back as the same text, else quoted (a line break always double-quoted).
std::string EmitYamlInline(const std::string& text);

}  // namespace velquarin::codec
