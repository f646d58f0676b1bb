#include "core/codec/exact_json.hpp"

#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "core/codec/codec.hpp"

namespace velquarin::codec {
namespace {

// An integer literal beyond the range of a double.
const std::string kLong = "1" + std::string(400, '0');
const std::string kLongList = "[" + kLong + ",-" + kLong + "]";

struct NormalForm {
  const char* name;
  std::string_view json;
  std::string_view want;
};

class ExactJsonNormalForm : public ::testing::TestWithParam<NormalForm> {};

TEST_P(ExactJsonNormalForm, Writes) {
  std::string out = ">";
  ASSERT_TRUE(AppendExactJson(out, GetParam().json));
  EXPECT_EQ(out, ">" + std::string(GetParam().want));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExactJsonNormalForm,
    ::testing::Values(
        // Integers as received, however many digits.
        NormalForm{"IntegerBeyondDoublePrecision", "9007199254740993", "9007199254740993"},
        NormalForm{"UnsignedSixtyFourBits", "12345678901234567890", "12345678901234567890"},
        NormalForm{"BeyondSixtyFourBits", "-123456789012345678901234567890", "-123456789012345678901234567890"},
        NormalForm{"BeyondADouble", kLongList, kLongList}, NormalForm{"NegativeZeroInteger", "-0", "-0"},
        // Other numbers: shortest digits, plain from 1e-6 up to 1e21.
        NormalForm{"WholeFraction", "1.0", "1"}, NormalForm{"ExponentOfAWholeNumber", "1E2", "100"},
        NormalForm{"AtTheUpperBound", "1e21", "1e+21"},
        NormalForm{"BelowTheUpperBound", "1e20", "100000000000000000000"},
        NormalForm{"BelowTheLowerBound", "1e-7", "1e-7"}, NormalForm{"AtTheLowerBound", "0.000001", "0.000001"},
        NormalForm{"ShortestDigits", "3.14159265358979323846", "3.141592653589793"},
        NormalForm{"NegativeZeroFraction", "-0.0", "-0"}, NormalForm{"UnderflowReadsAsZero", "1e-400", "0"},
        // Texts: no HTML escapes, JavaScript's line breaks escaped, broken
        // UTF-8 and lone surrogates replaced.
        NormalForm{"HtmlCharactersStay", R"("<a & b>")", R"("<a & b>")"},
        NormalForm{"HtmlEscapesAreUndone", R"("\u003ca\u0026b\u003e")", R"("<a&b>")"},
        NormalForm{"LineAndParagraphSeparators", "\"a\u2028b\u2029c\"", R"("a\u2028b\u2029c")"},
        NormalForm{"InvalidUtf8",
                   "\"a\xff"
                   "b\"",
                   "\"a\uFFFDb\""},
        NormalForm{"LoneSurrogate", R"("\ud800x")", "\"\uFFFDx\""},
        NormalForm{"ControlCharacters", R"("tab\t\u0001")", R"("tab\t\u0001")"},
        // Structure: compact, keys in byte order at every depth, the last
        // of repeated keys kept.
        NormalForm{"Compact", " [ 1 , true , false , null , \"x y\" ] ", R"([1,true,false,null,"x y"])"},
        NormalForm{"EmptyContainers", R"({"b":[],"a":{}})", R"({"a":{},"b":[]})"},
        NormalForm{"KeysSortedAtEveryDepth", R"({"b":1,"a":{"d":[3,{"z":1,"y":2}],"c":null},"B":0})",
                   R"({"B":0,"a":{"c":null,"d":[3,{"y":2,"z":1}]},"b":1})"},
        NormalForm{"KeysInByteOrder", "{\"\u00e9\":1,\"z\":2,\"\\u0041\":3}", "{\"A\":3,\"z\":2,\"\u00e9\":1}"},
        NormalForm{"LastRepeatedKeyWins", R"({"a":1,"b":0,"a":{"x":2}})", R"({"a":{"x":2},"b":0})"}),
    [](const auto& info) { return info.param.name; });

TEST(ExactJson, DeepNestingNeedsNoDeepStack) {
  const std::string json = std::string(9999, '[') + "1" + std::string(9999, ']');
  std::string out;
  ASSERT_TRUE(AppendExactJson(out, json));
  EXPECT_EQ(out, json);
  const std::string objects = [] {
    std::string s;
    for (int i = 0; i < 9999; ++i) s += R"({"k":)";
    s += "1.50";
    for (int i = 0; i < 9999; ++i) s += '}';
    return s;
  }();
  out.clear();
  ASSERT_TRUE(AppendExactJson(out, objects));
  EXPECT_EQ(out.size(), objects.size() - 1);  // "1.5"
}

TEST(ExactJson, InvalidTextsAppendNothing) {
  const std::string long_fraction = kLong + ".5";
  const std::pair<std::string_view, std::string> cases[] = {
      {"[1,", "unexpected end of JSON input"},
      {R"({"a":1e400})", "json: cannot unmarshal number 1e400 into Go value of type float64"},
      // A fraction makes it a double, which it does not fit.
      {long_fraction, "json: cannot unmarshal number " + long_fraction + " into Go value of type float64"},
      {"", "unexpected end of JSON input"},
  };
  for (const auto& [json, want] : cases) {
    std::string out = "kept";
    const auto status = AppendExactJson(out, json);
    ASSERT_FALSE(status) << json;
    EXPECT_EQ(status.error().message(), want) << json;
    EXPECT_EQ(out, "kept") << json;
  }
}

// A record that carries exact values, as preview records do.
struct Sample {
  std::optional<ExactJson> Key;
  ExactJson Value;

  static constexpr auto Codec() {
    return Record("codec.Sample", Field("key", &Sample::Key).OmitEmpty(), Field("value", &Sample::Value));
  }
};

TEST(ExactJson, ReadsAndWritesBackThroughARecord) {
  auto sample = DecodeJson<Sample>(R"({"key": null, "value": {"n": 18446744073709551616, "s": "<>", "f": 2.50}})");
  ASSERT_TRUE(sample) << sample.error().message();
  EXPECT_FALSE(sample->Key.has_value());
  EXPECT_EQ(*EncodeJson(*sample, {.indent = 0, .escape_html = false}),
            R"({"value":{"f":2.5,"n":18446744073709551616,"s":"<>"}})");
  // The enclosing encoder decides about HTML escapes and indentation.
  EXPECT_EQ(*EncodeJson(*sample, {.indent = 0, .escape_html = true}),
            R"({"value":{"f":2.5,"n":18446744073709551616,"s":"\u003c\u003e"}})");
  EXPECT_EQ(*EncodeJson(*sample, {.indent = 2, .escape_html = false}),
            "{\n  \"value\": {\n    \"f\": 2.5,\n    \"n\": 18446744073709551616,\n    \"s\": \"<>\"\n  }\n}");

  // Integers beyond a double's range keep every digit, read from the text.
  const std::string text = R"({"key":-)" + kLong + R"(,"value":{"n":)" + kLong + R"(,"m":[)" + kLong + "]}}";
  auto wide = DecodeJson<Sample>(text);
  ASSERT_TRUE(wide) << wide.error().message();
  EXPECT_EQ(*EncodeJson(*wide), R"({"key":-)" + kLong + R"(,"value":{"m":[)" + kLong + R"(],"n":)" + kLong + "}}");

  auto keyed = DecodeJson<Sample>(R"({"key":[-0,1.0],"value":null})");
  ASSERT_TRUE(keyed) << keyed.error().message();
  EXPECT_EQ(*EncodeJson(*keyed, {.indent = 0, .escape_html = false}), R"({"key":[-0,1],"value":null})");

  // A value the document lacks is written as null.
  auto bare = DecodeJson<Sample>("{}");
  ASSERT_TRUE(bare);
  EXPECT_EQ(*EncodeJson(*bare), R"({"value":null})");

  // Maps of exact values, as result rows are, keep their keys sorted too.
  auto row = DecodeJson<std::map<std::string, ExactJson>>(R"({"b":9007199254740993,"a":"x"})");
  ASSERT_TRUE(row);
  EXPECT_EQ(*EncodeJson(*row), R"({"a":"x","b":9007199254740993})");
}

// A page of result rows, as the SQL preview reads it.
struct Page {
  codec::List<codec::Map<ExactJson>> Results;

  static constexpr auto Codec() { return Record("codec.Page", Field("results", &Page::Results)); }
};

// Whatever else the page holds (a key given twice, a field given twice,
// broken UTF-8, a value no field reads), the last of repeated keys counts
// and every integer keeps its digits.
TEST(ExactJson, IntegersKeepTheirDigitsWhateverElseThePageHolds) {
  // Written back as read: keys in order, integers exact.
  const std::string row = R"({"a":-9223372036854775809,"b":18446744073709551617,"c":)" + kLong + "}";
  const std::pair<std::string, std::string> cases[] = {
      {R"({"results":[)" + row + R"(,{"d":1,"d":2}]})", R"({"results":[)" + row + R"(,{"d":2}]})"},
      {R"({"results":[{"d":{"x":1},"e":1,"d":[-0]},)" + row + "]}", R"({"results":[{"d":[-0],"e":1},)" + row + "]}"},
      {R"({"results":[{"d":1}],"results":[)" + row + "]}", R"({"results":[)" + row + "]}"},
      {R"({"RESULTS":[{"d":1}],"results":[)" + row + "]}", R"({"results":[)" + row + "]}"},
      {"{\"results\":[" + row + ",{\"s\":\"\xff\"}]}", R"({"results":[)" + row + ",{\"s\":\"\uFFFD\"}]}"},
      {R"({"future":1e400,"results":[)" + row + "]}", R"({"results":[)" + row + "]}"},
  };
  for (const auto& [text, want] : cases) {
    Page page;
    const auto status = DecodeJsonInto(text, page);
    ASSERT_TRUE(status) << text << ": " << status.error().message();
    EXPECT_EQ(*EncodeJson(page), want) << text;
    // As a response body comes, read in place.
    Page body;
    ASSERT_TRUE(DecodeJsonStringInto(text, body)) << text;
    EXPECT_EQ(*EncodeJson(body), want) << text;
  }
}

}  // namespace
}  // namespace velquarin::codec
