#pragma once
// What a YAML scalar means: the resolution of plain (unquoted) scalars into
// null, booleans, numbers, timestamps and texts, and the ordering of mapping
// keys on output.

#include <cstdint>
#include <string>
#include <string_view>

#include <yaml-cpp/yaml.h>

namespace velquarin::codec {

enum class YamlTag { Null, Bool, Int, Float, Timestamp, Str, Merge };

struct YamlScalar {
  YamlTag tag = YamlTag::Str;
  std::string text;  // the scalar as written (after unquoting)
  bool boolean = false;
  bool is_unsigned = false;  // an integer above the signed 64-bit range
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double real = 0;
};

// Resolution of an unquoted scalar.
YamlScalar ResolvePlain(std::string_view text);

// The scalar a node holds: quoted and block scalars and "!!str" are texts,
// plain ones are resolved, a null node (also "~", "null" and empty) is Null.
YamlScalar ResolveNode(const YAML::Node& node);

// A null node, or a plain scalar that reads as null ("~", "null", "").
bool IsNullNode(const YAML::Node& node);

// "!!str", "!!int", ... as type errors name them; "!!seq" and "!!map" for collections.
std::string_view ShortTag(YamlTag tag);
std::string_view ShortTag(const YAML::Node& node);

// True when a text must be quoted on output because, unquoted, it would read
// back as something other than the same text.
bool NeedsQuotes(std::string_view text);

// The order of mapping keys in YAML output: ascending, with runs of digits
// compared by their numeric value ("a2" before "a10").
bool YamlKeyLess(std::string_view a, std::string_view b);

// 1-based line of a node, for error texts.
int LineOf(const YAML::Node& node);

}  // namespace velquarin::codec
