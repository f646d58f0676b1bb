/*
 * Checks that ExplicitJsonKeys puts "? " before every key of a JSON object and yields nullopt for
 * any other text, and that JSON text fed to the YAML decoders fills a Record-described struct the
 * way YAML would. The Inner and Document structs give the decoders a field list, a string map and
 * an optional nested record to fill. The error cases pin the exact message text, including line
 * numbers.
 */
#include "core/codec/json_document.hpp"

#include <gtest/gtest.h>

#include "core/codec/codec.hpp"
#include "core/gotext.hpp"

namespace velquarin::codec {
namespace {

TEST(ExplicitJsonKeys, MarksEveryKeyOfAJsonObjectAndNothingElse) {
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<std::string_view> want;  // nullopt: not a JSON object
  };
  // Quotes, commas and braces inside strings, including an escaped backslash before a closing
  // quote, must not be taken for keys or structure.
  const Case cases[] = {
      {"Empty object", " {}\n", " {}\n"},
      {"Compact", R"({"a":1,"b":[2,{"c":null}]})", R"({? "a":1,? "b":[2,{? "c":null}]})"},
      {"Blanks and lines kept", "{\n  \"a\" : {\"b\" :[ ]} ,\n\t\"c\": \"\"\n}",
       "{\n  ? \"a\" : {? \"b\" :[ ]} ,\n\t? \"c\": \"\"\n}"},
      {"Strings holding structure", R"({"k,{\"":"v,\"x\":{","l":["\\",{"m":"]"}]})",
       R"({? "k,{\"":"v,\"x\":{",? "l":["\\",{? "m":"]"}]})"},
      {"Array", "[1]", std::nullopt},
      {"Flow mapping of YAML", "{a: 1}", std::nullopt},
      {"Block mapping", "a: 1\n", std::nullopt},
      {"Trailing text", R"({"a":1} b)", std::nullopt},
      {"Nothing", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExplicitJsonKeys(c.text), c.want);
  }
}

// Gives the "Type error by line" case an int field that a string value cannot fill.
struct Inner {
  int Count = 0;

  static constexpr auto Codec() { return Record("test.Inner", Field("count", &Inner::Count)); }
};

struct Document {
  std::string Name;
  Map<std::string> Labels;
  std::optional<Inner> Child;

  static constexpr auto Codec() {
    return Record("test.Document", Field("name", &Document::Name), Field("labels", &Document::Labels),
                  Field("child", &Document::Child));
  }
};

// A JSON document reads as the YAML reader reads it (texts from any scalar,
// exact keys, errors by line), with keys of any length.
TEST(JsonDocument, ReadsAsYamlWithKeysOfAnyLength) {
  const std::string longKey(3000, 'k');
  // The number 5 must arrive as the text "5". The top-level long key names no field, and "NAME"
  // differs from "name" only in case, so neither may change Name.
  const std::string text =
      R"({"name": 5, ")" + longKey + R"(": 1, "labels": {")" + longKey + R"(": "v"}, "NAME": "x"})";
  Document read;
  ASSERT_TRUE(DecodeYamlInto(text, read));
  EXPECT_EQ(read.Name, "5");
  EXPECT_EQ(read.Labels, (std::map<std::string, std::string>{{longKey, "v"}}));
  Document first;
  // The other decoding entry point must read the same long map key.
  ASSERT_TRUE(DecodeYamlDocument(text, first));
  EXPECT_EQ(first.Labels, read.Labels);

  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"Type error by line", "{\n  \"name\": \"n\",\n  \"child\": {\"count\": \"many\"}\n}",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!str `many` into int"},
      {"Key given twice", "{\"name\": \"a\",\n \"name\": \"b\"}",
       "yaml: unmarshal errors:\n  line 2: mapping key \"name\" already defined at line 1"},
      {"YAML stays YAML", "name: [1,\n", "yaml: line 2: end of sequence flow not found"},
      {"A long key given twice is quoted cut",
       "{\"labels\": {\"" + std::string(200000, 'k') + "\": \"a\",\n \"" + std::string(200000, 'k') + "\": \"b\"}}",
       "yaml: unmarshal errors:\n  line 2: mapping key " + core::Quote(core::OutsideText(std::string(200000, 'k'))) +
           " already defined at line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d;
    const auto decoded = DecodeYamlInto(c.text, d);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message(), c.error);
  }
}

}  // namespace
}  // namespace velquarin::codec
