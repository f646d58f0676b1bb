#pragma once
// What a YAML scalar means: the resolution of plain (unquoted) scalars into
// null, booleans, numbers, timestamps and texts, which texts can go out
// unquoted, and the ordering of mapping keys on output.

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

// Line breaks of a YAML stream, and the characters it may hold unescaped.
inline bool IsYamlBreak(char32_t c) { return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }
inline bool IsYamlPrintable(char32_t c) {
  return c == '\n' || (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF);
}

// Which styles of block context can carry a text and read back as the same
// characters (the printable ones of a YAML stream, as valid UTF-8). What a
// plain scalar resolves to is not looked at here.
struct ScalarStyles {
  bool plain = true;
  bool single_quoted = true;
  bool literal = true;
};
ScalarStyles AllowedStyles(std::string_view text);

// True when a reader in use resolves the plain scalar `text` to something
// other than this text: the platform's reader (YAML 1.2 core forms and its
// own), or a YAML 1.1 reader ("on", "n", "1:20", "0b11", "=", "<<",
// "2001-12-14 21:59:43.10 -5", ...).
bool ResolvesToOtherThanText(std::string_view text);

// True when a text cannot be written as a plain scalar in block context and
// read back by every reader as the same text: its characters need a quoted
// style, or a reader would resolve it to another value.
bool NeedsQuotes(std::string_view text);

// The order of mapping keys in YAML output: ascending, with runs of digits
// compared by their numeric value at any length ("a2" before "a10"; "a1"
// before "a01": of equal values the run with fewer leading zeros first).
bool YamlKeyLess(std::string_view a, std::string_view b);

// 1-based line of a node, for error texts.
int LineOf(const YAML::Node& node);

}  // namespace velquarin::codec
