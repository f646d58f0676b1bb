#pragma once
// yaml-cpp glue for the records of this package, over the shared codec's
// scalar rules, texts and writer: loading a document with errors as values,
// typed reads that collect type errors, and nodes turned into writer input.

#include <string>
#include <string_view>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "core/codec/yaml_emit.hpp"
#include "core/error.hpp"

namespace velquarin::appconfig {

// The first document of bytes; a null node when there is none. Syntax errors
// read "yaml: line N: reason".
core::Result<YAML::Node> LoadFirstDocument(std::string_view bytes);

// Reads values into records; a null value leaves the target as it is. Type
// errors are collected and reported together by Finish, one line each.
class YamlDecoder {
 public:
  // A mapping key's text; "" for a key that is not a scalar.
  static std::string Key(const YAML::Node& key);

  // Any scalar, as written.
  void Text(const YAML::Node& value, std::string& out);
  // true/false, and the older yes/no/on/off forms.
  void Bool(const YAML::Node& value, bool& out);
  // True for a mapping (a repeated key in it is an error); false for null,
  // and a type error for anything else.
  bool IsMapping(const YAML::Node& value, std::string_view type);
  // Takes over the errors of a value that decoded itself.
  void Fail(const core::Error& error);

  [[nodiscard]] core::Status Finish() const;

 private:
  void Mismatch(const YAML::Node& value, std::string_view type);
  std::vector<std::string> errors_;
};

// Puts a map's entries in the writer's order for map keys.
void SortKeys(codec::YamlOut& mapping);

// A node as the writer takes it: texts stay texts, other scalars keep their
// type; with sort_keys, mapping keys in the writer's order for maps.
codec::YamlOut NodeOut(const YAML::Node& node, bool sort_keys);

}  // namespace velquarin::appconfig
