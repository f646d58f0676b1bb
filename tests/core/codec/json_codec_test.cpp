#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/codec/codec.hpp"
#include "core/codec/exact_json.hpp"
#include "core/numbers.hpp"
#include "support/json_paths.hpp"

namespace velquarin::codec {
namespace {

struct Inner {
  std::string Name;
  double Score = 0;

  static constexpr auto Codec() {
    return Record("test.Inner", Field("name", &Inner::Name), Field("score", &Inner::Score));
  }
  bool operator==(const Inner&) const = default;
};

struct Sample {
  std::string Text;
  std::string Note;
  std::int64_t Count = 0;
  std::uint32_t Tasks = 0;
  bool Flag = false;
  double Ratio = 0;
  core::Time When;
  core::Time Updated;
  std::optional<std::string> Size;
  std::optional<Inner> Child;
  codec::List<std::string> List;
  codec::List<std::string> Tags;
  codec::List<std::string> Keys;
  codec::Map<std::optional<std::string>> Props;
  codec::Map<Inner> Records;
  Json Any;

  static constexpr auto Codec() {
    return Record("test.Sample", Field("text", &Sample::Text), Field("note", &Sample::Note).OmitEmpty(),
                  Field("count", &Sample::Count), Field("tasks", &Sample::Tasks), Field("flag", &Sample::Flag),
                  Field("ratio", &Sample::Ratio), Field("when", &Sample::When),
                  Field("updated", &Sample::Updated).OmitEmpty(), Field("size", &Sample::Size),
                  Field("child", &Sample::Child), Field("list", &Sample::List),
                  Field("tags", &Sample::Tags).OmitEmpty(), Field("keys", &Sample::Keys).OmitAbsent(),
                  Field("props", &Sample::Props).OmitEmpty(), Field("records", &Sample::Records).OmitEmpty(),
                  Field("any", &Sample::Any).OmitEmpty());
  }
};

std::string ToText(const Sample& s, JsonOptions options = {}) {
  auto text = EncodeJson(s, options);
  EXPECT_TRUE(text.has_value()) << text.error().message();
  return text.value_or("");
}

TEST(JsonCodecTest, FreshRecordWritesAbsentValuesAsNullAndLeavesOutEmptyOnes) {
  EXPECT_EQ(ToText(Sample{}), R"({"text":"","count":0,"tasks":0,"flag":false,"ratio":0,"when":"0001-01-01T00:00:00Z",)"
                              R"("updated":"0001-01-01T00:00:00Z","size":null,"child":null,"list":null})");
}

TEST(JsonCodecTest, FilledRecordKeepsFieldOrderAndSortsMapKeys) {
  Sample s;
  s.Text = "a<b>&c";
  s.Note = "n";
  s.Count = -9007199254740993;
  s.Tasks = 4294967295u;
  s.Flag = true;
  s.Ratio = 1e21;
  s.When = core::Time::FromUnix(1709280000, 500000000, 2 * 3600);
  s.Size = "";
  s.Child = Inner{"c", 0.5};
  s.List = {"x"};
  s.Keys = std::vector<std::string>{};
  s.Props = {{"b", "2"}, {"a", std::nullopt}, {"B", "1"}};
  s.Records = {{"r", Inner{}}};
  s.Any = ParseJson(R"({"z":1,"a":[true,null,1e-7]})").value();
  EXPECT_EQ(ToText(s),
            R"({"text":"a\u003cb\u003e\u0026c","note":"n","count":-9007199254740993,"tasks":4294967295,)"
            R"("flag":true,"ratio":1e+21,"when":"2024-03-01T10:00:00.5+02:00","updated":"0001-01-01T00:00:00Z",)"
            R"("size":"","child":{"name":"c","score":0.5},"list":["x"],"keys":[],)"
            R"("props":{"B":"1","a":null,"b":"2"},"records":{"r":{"name":"","score":0}},)"
            R"("any":{"a":[true,null,1e-7],"z":1}})");
}

TEST(JsonCodecTest, IndentsWithoutEscapingHtmlWhenAsked) {
  Sample s;
  s.Text = "<&>";
  s.List = {"a", "b"};
  s.Keys = std::vector<std::string>{};
  EXPECT_EQ(ToText(s, {.indent = 4, .escape_html = false}),
            "{\n"
            "    \"text\": \"<&>\",\n"
            "    \"count\": 0,\n"
            "    \"tasks\": 0,\n"
            "    \"flag\": false,\n"
            "    \"ratio\": 0,\n"
            "    \"when\": \"0001-01-01T00:00:00Z\",\n"
            "    \"updated\": \"0001-01-01T00:00:00Z\",\n"
            "    \"size\": null,\n"
            "    \"child\": null,\n"
            "    \"list\": [\n"
            "        \"a\",\n"
            "        \"b\"\n"
            "    ],\n"
            "    \"keys\": []\n"
            "}");
}

// Keys written as they are and keys that need escapes, between constants.
struct OddKeys {
  std::string Plain;
  std::string Html;
  std::string Accented;

  static constexpr auto Codec() {
    return Record("test.OddKeys", Constant("kind", "odd"), Field("plain", &OddKeys::Plain),
                  Field("a<b&c>", &OddKeys::Html), Field("\xc3\xa9t\xc3\xa9", &OddKeys::Accented),
                  Constant("tail\"q", "t"));
  }
};

TEST(JsonCodecTest, RecordKeysAreEscapedLikeText) {
  const OddKeys keys{.Plain = "p", .Html = "h", .Accented = "e"};
  const struct {
    JsonOptions options;
    std::string_view want;
  } cases[] = {
      {{}, R"({"kind":"odd","plain":"p","a\u003cb\u0026c\u003e":"h","été":"e","tail\"q":"t"})"},
      {{.indent = 2, .escape_html = false},
       "{\n  \"kind\": \"odd\",\n  \"plain\": \"p\",\n  \"a<b&c>\": \"h\",\n  \"\xc3\xa9t\xc3\xa9\": \"e\",\n"
       "  \"tail\\\"q\": \"t\"\n}"},
  };
  for (const auto& c : cases) {
    const auto text = EncodeJson(keys, c.options);
    ASSERT_TRUE(text.has_value()) << text.error().message();
    EXPECT_EQ(*text, c.want) << c.options.indent;
    OddKeys read;
    ASSERT_TRUE(DecodeJsonInto(*text, read).has_value()) << *text;
    EXPECT_EQ(std::tie(read.Plain, read.Html, read.Accented), std::tie(keys.Plain, keys.Html, keys.Accented));
  }
}

// Lists and maps never left out, one with entries that may be null.
struct Containers {
  List<std::string> Names;
  Map<int> Counts;
  List<std::optional<Inner>> Entries;

  static constexpr auto Codec() {
    return Record("test.Containers", Field("names", &Containers::Names), Field("counts", &Containers::Counts),
                  Field("entries", &Containers::Entries));
  }
};

TEST(JsonCodecTest, ListsAndMapsKeepAbsentApartFromEmpty) {
  constexpr std::string_view kAbsent = R"({"names":null,"counts":null,"entries":null})";
  const struct {
    const char* name;
    std::string_view json;
    std::string_view written;
  } cases[] = {
      {"missing keys are absent", "{}", kAbsent},
      {"null is absent", kAbsent, kAbsent},
      {"empty ones stay empty", R"({"names":[],"counts":{},"entries":[]})", R"({"names":[],"counts":{},"entries":[]})"},
      {"null entries stay null", R"({"names":["a"],"counts":{"a":1},"entries":[null,{"name":"x","score":1},null]})",
       R"({"names":["a"],"counts":{"a":1},"entries":[null,{"name":"x","score":1},null]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = DecodeJson<Containers>(c.json);
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(EncodeJson(*decoded).value_or(""), c.written);
  }

  // Null makes a present list absent again; a map keeps its entries and
  // becomes present when the document has one, even an empty one.
  Containers filled;
  filled.Names = {"kept?"};
  filled.Counts = {{"kept", 1}};
  ASSERT_TRUE(DecodeJsonInto(R"({"names":null,"counts":{}})", filled));
  EXPECT_EQ(EncodeJson(filled).value_or(""), R"({"names":null,"counts":{"kept":1},"entries":null})");

  // YAML reads presence the same way, and writes an absent list or map as an empty one.
  auto yaml = DecodeYaml<Containers>("names: []\ncounts:\nentries:\n  - null\n  - name: y\n");
  ASSERT_TRUE(yaml) << yaml.error().message();
  EXPECT_EQ(EncodeJson(*yaml).value_or(""), R"({"names":[],"counts":null,"entries":[null,{"name":"y","score":0}]})");
  EXPECT_EQ(EncodeYaml(Containers{}).value_or(""), "names: []\ncounts: {}\nentries: []\n");
}

// Lists whose items must be records (or maps): no empty one is invented for a null.
struct Required {
  List<Inner> Records;
  List<Map<int>> Rows;
  List<std::string> Names;

  static constexpr auto Codec() {
    return Record("test.Required", Field("records", &Required::Records), Field("rows", &Required::Rows),
                  Field("names", &Required::Names));
  }
};

TEST(JsonCodecTest, ANullItemOfAListOfRecordsIsAnError) {
  const struct {
    const char* name;
    std::string_view json;
    std::string_view error;
  } cases[] = {
      {"record", R"({"records":[{"name":"a"},null]})",
       "json: cannot unmarshal null into an item of Go value of type []test.Inner"},
      {"map", R"({"rows":[{"a":1},null]})",
       "json: cannot unmarshal null into an item of Go value of type []map[string]int"},
      {"after a type mismatch", R"({"names":[1],"records":[null]})",
       "json: cannot unmarshal null into an item of Go value of type []test.Inner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = DecodeJson<Required>(c.json);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message(), c.error);
    EXPECT_NE(decoded.error().As<NullListItem>(), nullptr);
  }

  // A null list, and a null item of a list of texts, are no such error.
  const auto texts = DecodeJson<Required>(R"({"records":null,"rows":[],"names":["a",null]})");
  ASSERT_TRUE(texts) << texts.error().message();
  EXPECT_EQ(EncodeJson(*texts).value_or(""), R"({"records":null,"rows":[],"names":["a",""]})");
}

TEST(JsonCodecTest, NonFiniteFloatsCannotBeWritten) {
  Sample s;
  s.Ratio = std::numeric_limits<double>::quiet_NaN();
  auto nan = EncodeJson(s);
  ASSERT_FALSE(nan.has_value());
  EXPECT_EQ(nan.error().message(), "json: unsupported value: NaN");
  s.Ratio = -std::numeric_limits<double>::infinity();
  EXPECT_EQ(EncodeJson(s).error().message(), "json: unsupported value: -Inf");
}

TEST(JsonCodecTest, RoundTripKeepsEveryValue) {
  Sample s;
  s.Text = "t\u2028\u00e9";
  s.Count = std::numeric_limits<std::int64_t>::min();
  s.Ratio = 0.1 + 0.2;
  s.When = core::Time::FromUnix(0, 1, -(5 * 3600 + 30 * 60));
  s.Updated = core::Time::FromUnix(1700000000);
  s.Child = Inner{"c", -0.5};
  s.Keys = std::vector<std::string>{};
  s.Props = {{"gone", std::nullopt}, {"kept", "v"}};
  s.Any = ParseJson("[18446744073709551615, {\"k\": \"v\"}]").value();
  auto back = DecodeJson<Sample>(ToText(s));
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(back->Text, s.Text);
  EXPECT_EQ(back->Count, s.Count);
  EXPECT_EQ(back->Ratio, s.Ratio);
  EXPECT_EQ(back->When, s.When);  // same instant and same offset
  EXPECT_EQ(back->When.FormatRFC3339Nano(), "1969-12-31T18:30:00.000000001-05:30");
  EXPECT_EQ(back->Updated, s.Updated);
  EXPECT_EQ(back->Child, s.Child);
  EXPECT_TRUE(back->Keys.present());
  EXPECT_TRUE(back->Keys.empty());
  EXPECT_EQ(back->Props, s.Props);
  EXPECT_EQ(back->Any, s.Any);
  EXPECT_EQ(ToText(*back), ToText(s));
}

TEST(JsonCodecTest, TypeMismatchesAreErrorsNamingFieldAndType) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"text":5})", "json: cannot unmarshal number into Go struct field Sample.text of type string"},
      {R"({"text":true})", "json: cannot unmarshal bool into Go struct field Sample.text of type string"},
      {R"({"count":"7"})", "json: cannot unmarshal string into Go struct field Sample.count of type int64"},
      {R"({"count":1.5})", "json: cannot unmarshal number 1.5 into Go struct field Sample.count of type int64"},
      {R"({"tasks":-1})", "json: cannot unmarshal number -1 into Go struct field Sample.tasks of type uint"},
      {R"({"tasks":4294967296})",
       "json: cannot unmarshal number 4294967296 into Go struct field Sample.tasks of type uint"},
      {R"({"flag":"true"})", "json: cannot unmarshal string into Go struct field Sample.flag of type bool"},
      {R"({"list":{}})", "json: cannot unmarshal object into Go struct field Sample.list of type []string"},
      {R"({"list":[1]})", "json: cannot unmarshal number into Go struct field Sample.list of type string"},
      {R"({"child":[]})", "json: cannot unmarshal array into Go struct field Sample.child of type test.Inner"},
      {R"({"records":{"r":{"score":"high"}}})",
       "json: cannot unmarshal string into Go struct field Inner.records.score of type float64"},
      {R"({"props":[]})", "json: cannot unmarshal array into Go struct field Sample.props of type map[string]*string"},
      {"[]", "json: cannot unmarshal array into Go value of type test.Sample"},
      {R"({"when":5})", "Time.UnmarshalJSON: input is not a JSON string"},
      {R"({"when":"2024-13-01T00:00:00Z"})", R"(parsing time "2024-13-01T00:00:00Z": month out of range)"},
  };
  for (const auto& [text, want] : cases) {
    auto result = DecodeJson<Sample>(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().message(), want) << text;
  }
}

TEST(JsonCodecTest, MismatchReportsFirstErrorButReadsTheRest) {
  Sample s;
  const auto status = DecodeJsonInto(R"({"text":5,"count":"x","tasks":3})", s);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "json: cannot unmarshal number into Go struct field Sample.text of type string");
  EXPECT_EQ(s.Tasks, 3u);
}

TEST(JsonCodecTest, DecodingIntoAFilledRecordKeepsWhatTheDocumentLeavesOut) {
  Sample s;
  s.Text = "keep";
  s.Count = 3;
  s.List = {"old1", "old2"};
  s.Props = {{"a", "1"}, {"b", "2"}};
  s.Size = "big";
  s.Child = Inner{"c", 1};
  ASSERT_TRUE(DecodeJsonInto(R"({"list":["new"],"props":{"b":null,"c":"3"},"size":null,"child":{"score":2},)"
                             R"("text":null,"TASKS":9,"unknown":{"deep":[1,{"x":2}]}})",
                             s));
  EXPECT_EQ(s.Text, "keep");  // null leaves a text as it is
  EXPECT_EQ(s.Count, 3);
  EXPECT_EQ(s.Tasks, 9u);  // keys match without regard to ASCII case
  EXPECT_EQ(s.List, std::vector<std::string>{"new"});
  const std::map<std::string, std::optional<std::string>> props = {{"a", "1"}, {"b", std::nullopt}, {"c", "3"}};
  EXPECT_EQ(s.Props, props);
  EXPECT_FALSE(s.Size.has_value());
  EXPECT_EQ(s.Child, (Inner{"c", 2}));
}

TEST(JsonCodecTest, SyntaxErrorLeavesTargetUntouched) {
  Sample s;
  s.Text = "before";
  const auto status = DecodeJsonInto(R"({"text":"after","count":})", s);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "invalid character '}' looking for beginning of value");
  EXPECT_EQ(s.Text, "before");
}

// A type that writes its own JSON, escaped the way it chooses.
struct SelfEncoded {
  std::string Text;
};
core::Result<std::string> MarshalJSON(const SelfEncoded& v) {
  if (v.Text == "fail") return core::Fail("cannot");
  return "{ \"text\" : \"" + v.Text + "\", \"pre\": \"\\u003e\" }";
}
constexpr std::string_view CodecTypeName(const SelfEncoded*) { return "test.SelfEncoded"; }

TEST(JsonCodecTest, SelfEncodedValuesAreCompactedAndKeepTheirEscapes) {
  const std::vector<SelfEncoded> values = {{"<x>"}};
  EXPECT_EQ(EncodeJson(values, {.escape_html = true}).value(), R"([{"text":"\u003cx\u003e","pre":"\u003e"}])");
  EXPECT_EQ(EncodeJson(values, {.escape_html = false}).value(), R"([{"text":"<x>","pre":"\u003e"}])");
  auto failed = EncodeJson(SelfEncoded{"fail"});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "json: error calling MarshalJSON for type test.SelfEncoded: cannot");
}

// A type whose JSON is a string it writes itself.
struct SelfQuoted {
  std::string Json;
};
core::Result<std::string> MarshalJSON(const SelfQuoted& v) { return v.Json; }
constexpr std::string_view CodecTypeName(const SelfQuoted*) { return "test.SelfQuoted"; }

TEST(JsonCodecTest, SelfWrittenStringsAreCheckedAndEscapedLikeOtherText) {
  struct Case {
    const char* name;
    std::string json;
    const char* plain;  // without HTML escapes; nullptr: an error
    const char* html;   // with them
  };
  const Case cases[] = {
      {"plain", R"("RUNNING")", R"(["RUNNING"])", R"(["RUNNING"])"},
      {"empty", R"("")", R"([""])", R"([""])"},
      {"html", R"("<a&b>")", R"(["<a&b>"])", R"(["\u003ca\u0026b\u003e"])"},
      {"escape", R"("a\"b")", R"(["a\"b"])", R"(["a\"b"])"},
      {"separator", "\"a\u2028\"", "[\"a\u2028\"]", R"(["a\u2028"])"},
      {"blanks", R"( "a" )", R"(["a"])", R"(["a"])"},
      {"unterminated", R"("a)", nullptr, nullptr},
      {"quote only", R"(")", nullptr, nullptr},
      {"two strings", R"("a""b")", nullptr, nullptr},
      {"control", "\"a\tb\"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const std::vector<SelfQuoted> values = {{c.json}};
    const auto plain = EncodeJson(values, {.escape_html = false});
    const auto html = EncodeJson(values, {.escape_html = true});
    const auto indented = EncodeJson(values, {.indent = 2, .escape_html = false});
    if (c.plain == nullptr) {
      EXPECT_FALSE(plain.has_value()) << c.name;
      EXPECT_FALSE(html.has_value()) << c.name;
      EXPECT_FALSE(indented.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(plain.has_value()) << c.name << ": " << plain.error().message();
    ASSERT_TRUE(html.has_value()) << c.name << ": " << html.error().message();
    ASSERT_TRUE(indented.has_value()) << c.name << ": " << indented.error().message();
    EXPECT_EQ(*plain, c.plain) << c.name;
    EXPECT_EQ(*html, c.html) << c.name;
    const std::string plain_text = c.plain;
    EXPECT_EQ(*indented, "[\n  " + plain_text.substr(1, plain_text.size() - 2) + "\n]") << c.name;
  }
}

// A type written as a text of its own (a name): the text is escaped as any
// other string is.
struct Named {
  std::string Name;
};
std::string_view MarshalText(const Named& v) { return v.Name; }

TEST(JsonCodecTest, TextsOfTheirOwnAreWrittenAsStrings) {
  struct Case {
    std::string text;
    const char* plain;
    const char* html;
  };
  const Case cases[] = {
      {"RUNNING", R"(["RUNNING"])", R"(["RUNNING"])"},
      {"", R"([""])", R"([""])"},
      {"<a&b>", R"(["<a&b>"])", R"(["\u003ca\u0026b\u003e"])"},
      {"a\"b\tc", R"(["a\"b\tc"])", R"(["a\"b\tc"])"},
  };
  for (const auto& c : cases) {
    const std::vector<Named> values = {{c.text}};
    EXPECT_EQ(EncodeJson(values, {.escape_html = false}).value(), c.plain) << c.text;
    EXPECT_EQ(EncodeJson(values, {.escape_html = true}).value(), c.html) << c.text;
  }
}

// Output for a terminal writes DEL and the C1 controls as escapes wherever a
// text goes: record texts, map keys, generic values, texts of their own and
// JSON that values write themselves (preview records), compact or indented.
// It reads back as the same document; without the option nothing changes.
TEST(JsonCodecTest, ControlsAreEscapedWhereverATextIsWritten) {
  const std::string del = "\x7f", csi = "\xc2\x9b";
  const auto raw_controls = [](std::string_view json) {
    return json.find('\x7f') != std::string_view::npos || json.find("\xc2\x9b") != std::string_view::npos;
  };
  Sample sample;
  sample.Text = "t" + del;
  sample.Props = std::map<std::string, std::optional<std::string>>{{"k" + csi, "v" + del}};
  sample.Records = std::map<std::string, Inner>{{"r" + del, Inner{.Name = "n" + csi, .Score = 0}}};
  sample.Any = Json{{"g" + csi, {"h" + del}}};
  for (const int indent : {0, 4}) {
    SCOPED_TRACE(indent);
    const auto escaped = EncodeJson(sample, {.indent = indent, .escape_html = false, .escape_controls = true});
    ASSERT_TRUE(escaped.has_value()) << escaped.error().message();
    EXPECT_FALSE(raw_controls(*escaped)) << *escaped;
    for (const char* escape : {R"("t\u007f")", R"("k\u009b")", R"("v\u007f")", R"("r\u007f")", R"("n\u009b")",
                               R"("g\u009b")", R"("h\u007f")"}) {
      EXPECT_NE(escaped->find(escape), std::string::npos) << escape << " in " << *escaped;
    }
    const auto back = DecodeJson<Sample>(*escaped);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(back->Text, sample.Text);
    EXPECT_EQ(back->Props, sample.Props);
    EXPECT_EQ(back->Records, sample.Records);
    EXPECT_EQ(back->Any, sample.Any);
  }
  const auto kept = EncodeJson(sample, {.escape_html = false});
  ASSERT_TRUE(kept.has_value());
  EXPECT_NE(kept->find("\"t" + del + "\""), std::string::npos) << *kept;
  EXPECT_NE(kept->find("\"k" + csi + "\""), std::string::npos) << *kept;

  const JsonOptions terminal{.indent = 0, .escape_html = false, .escape_controls = true};
  EXPECT_EQ(EncodeJson(std::vector<Named>{{csi + del}}, terminal).value(), R"(["\u009b\u007f"])");
  EXPECT_EQ(EncodeJson(std::vector<SelfQuoted>{{"\"" + csi + "\""}}, terminal).value(), R"(["\u009b"])");
  const Map<ExactJson> record =
      std::map<std::string, ExactJson>{{"p" + del, ExactJson{.text = "{\"a\":[\"" + csi + "\",\"" + del + "\"]}"}}};
  EXPECT_EQ(EncodeJson(record, terminal).value(), R"({"p\u007f":{"a":["\u009b","\u007f"]}})");
  EXPECT_EQ(EncodeJson(record, {.indent = 1, .escape_html = false, .escape_controls = true}).value(),
            "{\n \"p\\u007f\": {\n  \"a\": [\n   \"\\u009b\",\n   \"\\u007f\"\n  ]\n }\n}");
  EXPECT_TRUE(raw_controls(EncodeJson(record, {.escape_html = false}).value()));
}

// Whole numbers take a shorter way to their digits: the text is still the
// shortest one that reads back, as for every other number.
TEST(JsonCodecTest, FloatsWriteTheShortestTextThatReadsBack) {
  const double two53 = 9007199254740992.0;
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           16.0,
                           2048.0,
                           1228800.0,
                           1e15,
                           -1e15,
                           two53 - 1,
                           two53,
                           -two53,
                           two53 + 2,
                           1e20,
                           1e21,
                           1.5,
                           -123.25,
                           1e-7,
                           0.1,
                           -2.5e-300,
                           1e300,
                           std::nextafter(two53, 0.0),
                           4503599627370495.5};
  for (const double x : values) {
    const auto text = EncodeJson(x);
    ASSERT_TRUE(text.has_value()) << x;
    EXPECT_EQ(*text, core::FormatFloatJSON(x)) << x;
    EXPECT_EQ(std::stod(*text), x) << *text;
  }
  EXPECT_EQ(EncodeJson(-0.0).value(), "-0");
  EXPECT_EQ(EncodeJson(two53).value(), "9007199254740992");
  EXPECT_EQ(EncodeJson(1e21).value(), "1e+21");
}

// Each level of an indented document: the blanks of deep levels, and keys and
// texts of every length up to past the sizes they are copied in.
TEST(JsonCodecTest, IndentedOutputIsTheCompactOutputIndented) {
  Json doc = Json::object();
  for (std::size_t n = 0; n <= 70; ++n) doc[std::string(n, 'k') + std::to_string(n)] = std::string(n, 'v');
  Json deep = doc;
  for (int level = 0; level < 12; ++level) {
    // Keys in ascending order, as the codec writes them.
    Json next = Json::object();
    next["empty"] = Json::object();
    next["level"] = level;
    next["list"] = Json::array({deep, Json::array(), Json::object(), nullptr, level % 2 == 0, "x"});
    deep = std::move(next);
  }
  const auto compact = EncodeJson(deep);
  ASSERT_TRUE(compact.has_value());
  // Plain text and integers only, so the library's own writer agrees.
  EXPECT_EQ(*compact, deep.dump());
  for (const int indent : {1, 2, 4, 7}) {
    std::string expected;
    AppendIndentedJson(expected, *compact, indent, 0);
    EXPECT_EQ(EncodeJson(deep, {.indent = indent}).value_or(""), expected) << indent;
  }
  // Appended to text already there, which stays; the text grows at a
  // different place of the document for each length of what was there.
  const std::string indented = EncodeJson(deep, {.indent = 4}).value_or("");
  for (std::size_t before = 0; before < 80; ++before) {
    std::string text(before, '.');
    ASSERT_TRUE(EncodeJsonTo(text, deep, {.indent = 4}));
    ASSERT_EQ(text, std::string(before, '.') + indented) << before;
  }
}

TEST(JsonCodecTest, GenericValuesSortKeysAndKeepLargeIntegers) {
  auto value = DecodeJson<Json>(R"({"b":{"y":1,"x":2},"a":9007199254740993,"c":-1.25e-9})");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(EncodeJson(*value).value(), R"({"a":9007199254740993,"b":{"x":2,"y":1},"c":-1.25e-9})");
}

// Records are read straight from the text; what comes out must be what
// reading the parsed value gives, outcome and partial result alike. (Texts
// with numbers that the parsed value cannot hold are in the tests after this.)
TEST(JsonCodecTest, ReadingTheTextAgreesWithReadingTheParsedValue) {
  const std::string documents[] = {
      R"({"text":"a","text":"b"})",
      R"({"child":{"name":"x"},"child":{"score":2}})",
      R"({"props":{"a":"1","a":null}})",
      R"({"records":{"r":{"name":"x"},"r":{"score":1}}})",
      R"({"TEXT":"a","text":"b"})",
      R"({"text":"b","TEXT":"a"})",
      R"({"count":"x","text":5,"count":1})",
      R"({"te\u0078t":"escaped key","t\u00e9xt":1})",
      R"({"text":"\ud800 \udc00x \ud83d\ude00 \u0000 \"q\" \\ \/ \b\f\n\r\t","note":"\ud800\u0041"})",
      "{\"text\":\"bad \xff\xc3\x28 bytes \xe2\x82\",\"n\xffote\":1}",
      R"({"count":9223372036854775807,"tasks":4294967295})",
      R"({"count":-9223372036854775809})",
      R"({"count":18446744073709551616})",
      R"({"tasks":1e2,"count":-0,"ratio":-0})",
      R"({"ratio":1e-400,"count":1.0})",
      R"({"unknown":{"a":"]}","b":[{"c":"\"}"},true,false,null,-1.5e3]},"text":"t"})",
      R"({"any":{"z":[1,{"y":null}],"a":"\u00e9","b":1e2,"c":-3}})",
      R"({"list":["a",null,"b"],"records":{"r":null},"child":null,"keys":[]})",
      " { \"text\" : \"a\" ,\n \"list\" : [ \"x\" , \"y\" ] } ",
      R"({"te\"xt":"a","text" :"x\\","list":["\"" , "y\\\"" ,""]})",
      "{\"text\"\t\n:\r\n\"spaced\"\t,\"child\" \n: {\"name\" :\"n\" ,\"\":1}}",
      R"({"when":"bad","text":"after"})",
      R"({"tex":"short","texts":"long","no":1,"notes":2,"note":"n","coun":3,"counts":4})",
      R"({"when":"2024-03-01T09:00:00.5+02:00","updated":null,"size":"s","flag":true})",
      R"({"child":{"name":5,"score":"x"},"text":7})",
      "null",
      "[]",
      R"("text")",
  };
  for (const std::string_view text : documents) {
    Sample from_text, from_value;
    from_text.Text = from_value.Text = "before";
    from_text.Props = from_value.Props = {{"kept", "1"}};
    from_text.Child = from_value.Child = Inner{"child", 1};
    const auto read = DecodeJsonInto(text, from_text);
    const auto parsed = ParseJson(text);
    const auto expected = parsed ? DecodeJsonValue(*parsed, from_value) : core::Status(core::Fail(parsed.error()));
    ASSERT_EQ(read.has_value(), expected.has_value()) << text;
    if (!read) {
      // The parsed value names a number by its value, the text as written.
      EXPECT_EQ(testing::NumbersAsParsed(read.error().message()), expected.error().message()) << text;
    }
    EXPECT_EQ(ToText(from_text), ToText(from_value)) << text;
  }
}

// Decodes `text` into a T by every path that reads the text, which must
// agree; the outcome ("ok" or "error: " and its text) and the record left.
template <class T>
testing::PathResult ThroughEveryTextPath(std::string_view text) {
  const testing::PathResult first = testing::DecodeThrough<T>(1, text);
  for (std::size_t path = 2; path < testing::kDecodePathCount; ++path) {
    EXPECT_EQ(testing::DecodeThrough<T>(path, text), first) << "path " << path << ": " << text;
  }
  return first;
}

// A record read through the tape, which has no literals to name.
struct Counts {
  std::int64_t Count = 0;
  std::uint32_t Tasks = 0;
  float Small = 0;
  std::string Name;

  static constexpr auto Codec() {
    return Record("test.Counts", Field("count", &Counts::Count), Field("tasks", &Counts::Tasks),
                  Field("small", &Counts::Small), Field("name", &Counts::Name));
  }
};

// A value under a key the record lacks is passed over whatever number it
// holds: beyond the range of a double, an integer of any length, nested. The
// record is the one the text gives without it, on every path: the tape, the
// text reader, and the rest (a key given twice, invalid UTF-8, an error that
// stops the run).
TEST(JsonCodecTest, ValuesUnderKeysTheRecordLacksArePassedOverWhateverTheyHold) {
  const std::string wide = "1" + std::string(309, '0');  // 310 digits
  const std::string unknowns[] = {
      "1e400",
      "-1e400",
      "1.8e308",
      "1E+999",
      wide,
      "-" + wide,
      "-" + wide + ".5e+3",
      R"({"a":[1,{"b":1e400}],"c":-1e400})",
      "[" + wide + R"(,[1e400,{"d":1.8e308}]])",
  };
  // Each with X where the unknown value goes.
  const std::string documents[] = {
      R"({"future":X,"text":"t","child":{"future":X,"name":"c"},"records":{"r":{"score":2,"future":X}}})",
      R"({"text":"first","future":X,"text":"t","props":{"k":"1","k":"2"}})",
      "{\"text\":\"\xff\",\"future\":X}",
      R"({"future":X,"when":"yesterday","text":"t"})",
      R"({"text":{"future":X},"note":"n","future":[X]})",
  };
  for (const std::string& document : documents) {
    const auto with = [&](const std::string& value) {
      std::string text = document;
      for (auto at = text.find('X'); at != std::string::npos; at = text.find('X', at + value.size())) {
        text.replace(at, 1, value);
      }
      return text;
    };
    const testing::PathResult without = ThroughEveryTextPath<Sample>(with("0"));
    for (const std::string& unknown : unknowns) {
      EXPECT_EQ(ThroughEveryTextPath<Sample>(with(unknown)), without) << with(unknown);
    }
  }
  // Simdjson reads them itself, not the rest; the tape hands them on to it.
  for (const std::string& unknown : unknowns) {
    const std::string text = R"({"future":)" + unknown + R"(,"count":3,"name":"n"})";
    EXPECT_TRUE(testing::ReadStraight<Counts>(text)) << text;
    EXPECT_FALSE(testing::ReadFromTape<Counts>(text)) << text;
    EXPECT_EQ(ThroughEveryTextPath<Counts>(text),
              (testing::PathResult{"ok", R"({"count":3,"tasks":0,"small":0,"name":"n"})"}));
  }
}

// The integer literal -0 is negative zero in a float, as -0.0 is, and 0 in an
// integer, on every path (the tape keeps it as 0: a float that reads it
// leaves the text to the text reader); written back, the float is -0 in JSON
// and YAML.
TEST(JsonCodecTest, MinusZeroIsNegativeZeroInAFloat) {
  const struct {
    std::string small;  // the literal read into the float
    std::string json;   // the record written back
    std::string yaml;   // its float in YAML
  } cases[] = {
      {"-0", R"({"count":0,"tasks":0,"small":-0,"name":"t"})", "small: -0\n"},
      {"-0.0", R"({"count":0,"tasks":0,"small":-0,"name":"t"})", "small: -0\n"},
      {"-0e5", R"({"count":0,"tasks":0,"small":-0,"name":"t"})", "small: -0\n"},
      {"0", R"({"count":0,"tasks":0,"small":0,"name":"t"})", "small: 0\n"},
  };
  for (const auto& c : cases) {
    const std::string text = R"({"count":-0,"tasks":-0,"small":)" + c.small + R"(,"name":"t"})";
    for (std::size_t path = 0; path < testing::kDecodePathCount; ++path) {
      EXPECT_EQ(testing::DecodeThrough<Counts>(path, text), (testing::PathResult{"ok", c.json}))
          << path << ": " << text;
    }
    const auto read = DecodeJson<Counts>(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_NE(EncodeYaml(*read).value().find(c.yaml), std::string::npos) << EncodeYaml(*read).value();
  }
  // The tape leaves a text to the text reader only where a float read 0 and
  // the text may hold -0.
  EXPECT_FALSE(testing::ReadFromTape<Counts>(R"({"small":-0,"name":"t"})"));
  EXPECT_FALSE(testing::ReadFromTape<Counts>(R"({"small":0,"name":"t","future":[1,-0]})"));
  EXPECT_TRUE(testing::ReadFromTape<Counts>(R"({"small":0,"name":"x-0 -05:00 [-0.5]"})"));
  EXPECT_TRUE(testing::ReadFromTape<Counts>(R"({"count":-0,"small":-0.0,"name":"t"})"));
}

// A number a field cannot hold is a type error that names it as the text
// wrote it, whichever path reads it; the rest of the text is still read.
TEST(JsonCodecTest, NumberErrorsNameTheNumberAsWritten) {
  const std::string wide = "1" + std::string(309, '0');
  const std::string many = "8" + std::string(199'999, '3');
  const auto error = [](const std::string& number, const std::string& field, const std::string& type) {
    return "error: json: cannot unmarshal number " + number + " into Go struct field " + field + " of type " + type;
  };
  const auto sample = &ThroughEveryTextPath<Sample>;
  // Counts is read from the tape, which has the numbers, not their literals.
  const auto counts = &ThroughEveryTextPath<Counts>;
  const struct {
    std::string text, outcome;
    testing::PathResult (*read)(std::string_view);
  } cases[] = {
      {R"({"count":-9223372036854775809,"text":"t"})", error("-9223372036854775809", "Sample.count", "int64"), sample},
      {R"({"count":18446744073709551617,"text":"t"})", error("18446744073709551617", "Sample.count", "int64"), sample},
      {R"({"count":1.50,"text":"t"})", error("1.50", "Sample.count", "int64"), sample},
      {R"({"tasks":1e2,"text":"t"})", error("1e2", "Sample.tasks", "uint"), sample},
      {R"({"ratio":1e400,"text":"t"})", error("1e400", "Sample.ratio", "float64"), sample},
      {R"({"ratio":-1e400,"text":"t"})", error("-1e400", "Sample.ratio", "float64"), sample},
      {R"({"count":)" + wide + R"(,"text":"t"})", error(wide, "Sample.count", "int64"), sample},
      {R"({"ratio":)" + wide + R"(,"text":"t"})", error(wide, "Sample.ratio", "float64"), sample},
      {R"({"records":{"r":{"score":1.8e308}},"text":"t"})", error("1.8e308", "Inner.records.score", "float64"), sample},
      // Beside a key given twice, read as the parsed value reads it.
      {R"({"text":"x","count":-0.0,"text":"t"})", error("-0.0", "Sample.count", "int64"), sample},
      {R"({"count":1.50,"name":"t"})", error("1.50", "Counts.count", "int64"), counts},
      {R"({"tasks":-1,"name":"t"})", error("-1", "Counts.tasks", "uint"), counts},
      {R"({"tasks":4294967296,"name":"t"})", error("4294967296", "Counts.tasks", "uint"), counts},
      {R"({"small":1e39,"name":"t"})", error("1e39", "Counts.small", "float32"), counts},
      {R"({"count":1E2,"name":"t"})", error("1E2", "Counts.count", "int64"), counts},
      // At most 64 KiB of a literal, saying how much was left out.
      {R"({"count":)" + many + R"(,"text":"t"})",
       error(many.substr(0, 65536) + "\u2026 (200000 bytes, 132 KiB left out)", "Sample.count", "int64"), sample},
      {R"({"ratio":-)" + many + R"(.5,"text":"t"})",
       error("-" + many.substr(0, 65535) + "\u2026 (200003 bytes, 132 KiB left out)", "Sample.ratio", "float64"),
       sample},
  };
  for (const auto& c : cases) {
    const testing::PathResult read = c.read(c.text);
    EXPECT_EQ(read.outcome, c.outcome) << c.text;
    // The text after the number was read.
    EXPECT_NE(read.record.find(R"(":"t")"), std::string::npos) << c.text << " left " << read.record;
  }
}

// A type of its own that reads its value once more, as text, after a first
// read that stopped inside it, as the schema's decoder does.
struct Pair {
  codec::List<Inner> First;
  std::string Second;

  static constexpr auto Codec() {
    return Record("test.Pair", Field("first", &Pair::First), Field("second", &Pair::Second));
  }
};
struct Again {
  std::string Text;
};
core::Status UnmarshalJSON(Again& again, JsonValue& json) {
  Pair pair;
  if (json.Read(pair)) return core::Fail("the first read was meant to stop");
  again.Text = std::string(json.Text());
  Json whole;
  return DecodeJsonInto(again.Text, whole);
}
std::string_view MarshalText(const Again& again) { return again.Text; }
constexpr std::string_view CodecTypeName(const Again*) { return "test.Again"; }

struct Held {
  codec::Map<Again> Values;
  std::string After;

  static constexpr auto Codec() {
    return Record("test.Held", Field("values", &Held::Values), Field("after", &Held::After));
  }
};

// The read that stopped inside the value leaves the rest of it, members and
// elements after the stop included: the value's text is whole, and the
// document around it is read on.
TEST(JsonCodecTest, AValueReadAgainAfterAReadThatStoppedIsWhole) {
  const std::string value = R"({"first":[{"name":"a"},null,{"name":"b"}],"second":"s","third":{"k":[1,{"x":2}]}})";
  // The second with a field given twice, read as the parsed value reads it.
  for (const std::string& around : {std::string(), std::string(R"("after":"y",)")}) {
    const std::string text =
        "{" + around + R"("values":{"one":)" + value + R"(,"two":)" + value + R"(},"after":"x","more":[1]})";
    Held expected;
    expected.Values = {{"one", Again{value}}, {"two", Again{value}}};
    expected.After = "x";
    const testing::PathResult want{"ok", EncodeJson(expected).value()};
    EXPECT_EQ(ThroughEveryTextPath<Held>(text), want) << text;
    EXPECT_EQ(testing::DecodeThrough<Held>(0, text), want) << text;
  }
}

// Keys are compared a word at a time: a difference at any position of any
// length must tell them apart.
TEST(JsonCodecTest, KeyBytesCompareAtEveryPositionAndLength) {
  for (std::size_t n = 0; n <= 24; ++n) {
    const std::string a(n, 'k');
    const JsonFieldKey keys[] = {{a, true}};
    EXPECT_EQ(FindJsonField(keys, std::string(n, 'k'), 0), 0) << n;
    for (std::size_t at = 0; at < n; ++at) {
      std::string b = a;
      b[at] = 'j';
      EXPECT_EQ(FindJsonField(keys, b, 0), -1) << n << " at " << at;
    }
  }
}

}  // namespace
}  // namespace velquarin::codec
