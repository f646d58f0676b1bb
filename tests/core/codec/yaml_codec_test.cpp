/*
 * Exercises the YAML encoder and decoders through record types declared with Record and Field.
 * Encoding tests pin the exact output text, quoting of plain scalars that would resolve to other
 * types, literal-block chomping, explicit long keys, natural key order and refusal of keys that
 * collide after UTF-8 repair. Decoding tests cover type-driven scalar reading, error texts with
 * line numbers, merging into a filled record, documentless input, multi-document streams and
 * generic YAML nodes kept in records. Expected messages spell out type names such as int64 and
 * map[string]interface {}, so wording and line tracking are both pinned here.
 */
#include <gtest/gtest.h>

#include "core/codec/codec.hpp"
#include "core/gotext.hpp"

namespace velquarin::codec {
namespace {

// Small record with a name, a label map and a list of string lists. The two containers are
// OmitEmpty, so an item holding neither writes only its name.
struct Item {
  std::string Name;
  codec::Map<std::string> Labels;
  codec::List<codec::List<std::string>> Grid;

  // The first argument names the type in decode errors such as "into test.Doc"; the fields follow
  // in writing order.
  static constexpr auto Codec() {
    return Record("test.Item", Field("name", &Item::Name), Field("labels", &Item::Labels).OmitEmpty(),
                  Field("grid", &Item::Grid).OmitEmpty());
  }
  // Defaulted equality lets round-trip tests compare whole item lists.
  bool operator==(const Item&) const = default;
};

// Covers each value kind the codec writes: texts, signed and unsigned integers, a bool, a double,
// two times, an optional text, an optional record, a nested record, lists and maps.
struct Doc {
  std::string Title;
  std::string Body;
  std::int64_t Count = 0;
  unsigned Tasks = 0;
  bool Enabled = false;
  double Rate = 0;
  core::Time Created;
  core::Time Updated;
  std::optional<std::string> Size;
  std::optional<Item> Child;
  Item Extra;
  codec::List<Item> Items;
  codec::List<std::string> Empty;
  codec::Map<double> Numbers;
  codec::Map<std::string> Props;

  // Only body, updated, child and extra are OmitEmpty. Size, empty, numbers and props are written
  // even when empty, as null, [] and {}.
  static constexpr auto Codec() {
    return Record(
        "test.Doc", Field("title", &Doc::Title), Field("body", &Doc::Body).OmitEmpty(), Field("count", &Doc::Count),
        Field("tasks", &Doc::Tasks), Field("enabled", &Doc::Enabled), Field("rate", &Doc::Rate),
        Field("created", &Doc::Created), Field("updated", &Doc::Updated).OmitEmpty(), Field("size", &Doc::Size),
        Field("child", &Doc::Child).OmitEmpty(), Field("extra", &Doc::Extra).OmitEmpty(), Field("items", &Doc::Items),
        Field("empty", &Doc::Empty), Field("numbers", &Doc::Numbers), Field("props", &Doc::Props));
  }
};

// Builds a Doc that reaches many branches of the writer. It has a text that looks numeric, a
// multi-line body ending in a newline and a negative count. It also has a time with a fraction and
// a negative offset, label keys needing natural order, an empty inner list and a name containing
// ": ".
Doc Filled() {
  Doc d;
  d.Title = "123";
  d.Body = "first line\nsecond line\n";
  d.Count = -42;
  d.Tasks = 3;
  d.Enabled = true;
  d.Rate = 1e6;
  // The offset is -7 * 3600 seconds, and 250000000 ns is written as the fraction .25.
  d.Created = core::Time::FromUnix(1709280000, 250000000, -7 * 3600);
  // An empty list inside a list is written as [] and reads back present.
  d.Items = {Item{"a", {{"x10", "1"}, {"x9", "2"}}, {{"p", "q"}, List<std::string>::Empty()}}, Item{"b: c", {}, {}}};
  // 1e21 and 1e-7 come out in exponent form. '_' sorts before lowercase letters, so _total comes
  // first.
  d.Numbers = {{"_total", 0.5}, {"big", 1e21}, {"small", 1e-7}};
  return d;
}

TEST(YamlCodecTest, WritesBlocksIndentedByFourSpaces) {
  auto text = EncodeYaml(Filled());
  ASSERT_TRUE(text.has_value()) << text.error().message();
  // Top-level blocks indent by four spaces, while keys of a sequence item line up two spaces after
  // its dash. "123" is double-quoted because plain it would read as a number. The body uses |
  // since it ends in exactly one newline. Labels come out as x9 before x10.
  EXPECT_EQ(*text,
            "title: \"123\"\n"
            "body: |\n"
            "    first line\n"
            "    second line\n"
            "count: -42\n"
            "tasks: 3\n"
            "enabled: true\n"
            "rate: 1e+06\n"
            "created: 2024-03-01T01:00:00.25-07:00\n"
            "size: null\n"
            "items:\n"
            "    - name: a\n"
            "      labels:\n"
            "        x9: \"2\"\n"
            "        x10: \"1\"\n"
            "      grid:\n"
            "        - - p\n"
            "          - q\n"
            "        - []\n"
            "    - name: 'b: c'\n"
            "empty: []\n"
            "numbers:\n"
            "    _total: 0.5\n"
            "    big: 1e+21\n"
            "    small: 1e-07\n"
            "props: {}\n");
}

// Updated stays zero because updated is omitted when empty. Size stays absent because it is
// written as null.
TEST(YamlCodecTest, RoundTripReadsBackEveryValue) {
  const Doc d = Filled();
  auto back = DecodeYaml<Doc>(EncodeYaml(d).value());
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(back->Title, d.Title);
  EXPECT_EQ(back->Body, d.Body);
  EXPECT_EQ(back->Count, d.Count);
  EXPECT_EQ(back->Rate, d.Rate);
  EXPECT_EQ(back->Created, d.Created);
  EXPECT_TRUE(back->Updated.IsZero());
  EXPECT_FALSE(back->Size.has_value());
  EXPECT_EQ(back->Items, d.Items);
  EXPECT_EQ(back->Numbers, d.Numbers);
}

// Each text is written as the value of key k and must read back unchanged. Double quotes are used
// for texts that would resolve to another type or that need escapes, such as tabs, C1 controls,
// DEL and characters beyond the BMP. Single quotes are used when only indicators or edge blanks
// prevent plain form, and a quote inside is doubled, so 'q is written as '''q'. A colon or # not
// followed or preceded by a blank stays plain.
TEST(YamlCodecTest, TextsThatWouldReadAsOtherValuesAreQuoted) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"123", "\"123\""},
      {"true", "\"true\""},
      {"null", "\"null\""},
      {"1.5", "\"1.5\""},
      {"", "\"\""},
      {"yes", "\"yes\""},
      {"Off", "\"Off\""},
      {"~", "\"~\""},
      {"0x1F", "\"0x1F\""},
      {"1e3", "\"1e3\""},
      {".inf", "\".inf\""},
      {"2024-01-01", "\"2024-01-01\""},
      {"1:20", "\"1:20\""},
      {"- a", "'- a'"},
      {"a: b", "'a: b'"},
      {"#c", "'#c'"},
      {" lead", "' lead'"},
      {"trail ", "'trail '"},
      {"'q", "'''q'"},
      {"@x", "'@x'"},
      {"---", "'---'"},
      {"tab\there", "\"tab\\there\""},
      {"bell\a", "\"bell\\a\""},
      {"a:b", "a:b"},
      {"it's", "it's"},
      {"x, y", "x, y"},
      {"<a> & b", "<a> & b"},
      {"caf\u00e9", "caf\u00e9"},
      {"smile \U0001F600", "\"smile \\U0001F600\""},
      {"a \nb", "\"a \\nb\""},
      {"x\r\ny", "\"x\\r\\ny\""},
      {"\u0085", "\"\\u0085\""},
      {"del\x7f", "\"del\\u007F\""},
      {"csi\u009b"
       "2J",
       "\"csi\\u009B2J\""},
      {"\u0080\u009f", "\"\\u0080\\u009F\""},
  };
  for (const auto& [text, want] : cases) {
    const std::map<std::string, std::string> doc = {{"k", text}};
    auto yaml = EncodeYaml(doc);
    ASSERT_TRUE(yaml.has_value());
    EXPECT_EQ(*yaml, "k: " + std::string(want) + "\n") << text;
    auto back = DecodeYaml<std::map<std::string, std::string>>(*yaml);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(back->at("k"), text) << *yaml;
  }
}

// Every text some reader resolves to another value, by the YAML 1.1 type it
// would take, goes out double-quoted; the texts beside them stay plain.
TEST(YamlCodecTest, TextsAYaml11ReaderTakesForOtherValuesAreQuoted) {
  // Grouped by the YAML 1.1 type each text would resolve to; the group name only labels failures.
  // Case matters for bools: True is quoted.
  const std::pair<std::string_view, std::vector<std::string>> quoted[] = {
      {"bool", {"y", "Y", "n", "N", "yes", "Yes", "YES", "no", "NO", "on", "On", "ON", "off", "OFF", "True"}},
      {"null", {"~", "Null", "NULL", ""}},
      {"int", {"0b1010", "-0b1_0", "0x_1F", "+0xfF", "017", "0_7", "-0", "1_000", "+1__2", "190:20:30", "-1:5"}},
      {"float",
       {"1.", ".5", "-.5_0", "1_0.5_0", "6.8523015e+5", "685.230_15e+03", "+.inf", "-.Inf", ".NaN", "190:20:30.15",
        "0:30", "1:59.", "-1_0:5:00.5"}},
      {"merge", {"<<"}},
      {"value", {"="}},
      {"timestamp",
       {"2001-12-14t21:59:43.10-05:00", "2001-12-14 21:59:43.10 -5", "2001-12-14 21:59:43.10 Z",
        "2001-12-15T02:59:43.1Z", "2001-1-2 3:04:05", "2001-12-14  21:59:43", "2001-12-14T21:59:43+5:30",
        "2001-12-14T21:59:43.", "2002-12-14", "2001-13-45"}},
  };
  // Near misses that must stay plain. 1:60 puts sixty in a base-60 place, 2001-12-14 21:59 has no
  // seconds, and a lone + or . is no number.
  const std::pair<std::string_view, std::vector<std::string>> plain[] = {
      {"words", {"=a", "==", "<<<", "<", "yess", "onn", "+", ".infinity"}},
      {"numbers",
       {"0b", "0b2", "0x", "0xg", "1:60", "12:30:5x", "1.5e3x", ".a", ".", "-.", "1.0.0", "1.2e5.1", "1_000x"}},
      {"times", {"2001-12-14x", "2001-12-14 21:59", "2001-12-14T21:59:43 +", "2001-12-14T21:59:43+05:3"}},
  };
  using Texts = std::map<std::string, std::string>;
  for (const auto& [type, texts] : quoted) {
    for (const std::string& text : texts) {
      // NeedsQuotes is checked directly first. The written text must then show the double quotes
      // and decode back to the same text.
      EXPECT_TRUE(NeedsQuotes(text)) << type << ": " << text;
      const auto yaml = EncodeYaml(Texts{{"k", text}});
      ASSERT_TRUE(yaml.has_value());
      EXPECT_EQ(*yaml, "k: \"" + text + "\"\n") << type;
      const auto back = DecodeYaml<Texts>(*yaml);
      ASSERT_TRUE(back.has_value()) << back.error().message();
      EXPECT_EQ(back->at("k"), text) << type;
    }
  }
  for (const auto& [kind, texts] : plain) {
    for (const std::string& text : texts) {
      EXPECT_FALSE(NeedsQuotes(text)) << kind << ": " << text;
      EXPECT_EQ(EncodeYaml(Texts{{"k", text}}).value(), "k: " + text + "\n") << kind;
    }
  }
  // As keys the same.
  EXPECT_EQ(EncodeYaml(Texts{{"=", "v"}, {"on", "w"}}).value(), "\"=\": v\n\"on\": w\n");
}

// The decision for other writers covers what quoting the characters need too.
TEST(YamlCodecTest, NeedsQuotesCoversCharactersThatCannotGoOutPlain) {
  for (const std::string_view text :
       {"a: b", "#c", "- a", " lead", "trail ", "two\nlines", "tab\there", "{x}", "'q", "@x", "---", "...", "a\xff"}) {
    // Besides type look-alikes, NeedsQuotes answers true for leading or trailing blanks, line
    // breaks, tabs, flow brackets, start indicators, document markers and invalid UTF-8.
    EXPECT_TRUE(NeedsQuotes(text)) << text;
  }
  for (const std::string_view text : {"a:b", "it's", "x, y", "<a> & b", "caf\u00e9", "acme-prod", "a#b"}) {
    EXPECT_FALSE(NeedsQuotes(text)) << text;
  }
}

TEST(YamlCodecTest, MultiLineTextsUseLiteralBlocksWithTheRightChomping) {
  // Chomping follows the trailing newlines: none gives |-, exactly one gives |, and more than one
  // gives |+. A text that starts with a newline is double-quoted instead, because a block cannot
  // begin with a blank line.
  const std::pair<std::string, std::string_view> cases[] = {
      {"a\nb", "k: |-\n    a\n    b\n"},
      {"a\nb\n", "k: |\n    a\n    b\n"},
      {"a\n\nb\n\n", "k: |+\n    a\n\n    b\n\n"},
      {"\nlead", "k: \"\\nlead\"\n"},
  };
  for (const auto& [text, want] : cases) {
    const std::map<std::string, std::string> doc = {{"k", text}};
    EXPECT_EQ(EncodeYaml(doc).value(), want);
    using Texts = std::map<std::string, std::string>;
    EXPECT_EQ(DecodeYaml<Texts>(want).value().at("k"), text);
  }
}

TEST(YamlCodecTest, KeysLongerThanReadersTakeAreWrittenAsExplicitKeys) {
  using Texts = std::map<std::string, std::string>;
  using Nested = std::map<std::string, std::map<std::string, std::vector<std::string>>>;
  // 1024 characters is the longest key written as an implicit key. One more switches to an
  // explicit "? key" line followed by a ":" line.
  const std::string longest(1024, 'k');
  const std::string longer(1025, 'k');
  const std::string quoted = std::string(1023, 'q') + "\n";  // 1026 characters once quoted

  EXPECT_EQ(EncodeYaml(Texts{{longest, "v"}}).value(), longest + ": v\n");
  EXPECT_EQ(EncodeYaml(Texts{{longer, "v"}}).value(), "? " + longer + "\n: v\n");
  // Under an explicit key, a nested value starts below the ":" line, one level deeper.
  EXPECT_EQ(EncodeYaml(Nested{{"a", {{longer, {"x", "w"}}}}}).value(),
            "a:\n    ? " + longer + "\n    :\n        - x\n        - w\n");
  const std::vector<Texts> items = {{{longer, "v"}, {"z", "w"}}};
  // In a sequence item the explicit key follows "- " and the ":" aligns under it. The next short
  // key returns to the implicit form.
  EXPECT_EQ(EncodeYaml(items).value(), "- ? " + longer + "\n  : v\n  z: w\n");

  // The second doc adds a key that exceeds the limit only once quoted. Both mixtures must read
  // back as written.
  for (const Texts& doc : {Texts{{longest, "v"}, {"b", "2"}}, Texts{{longer, "v"}, {quoted, "w"}}}) {
    auto back = DecodeYaml<Texts>(EncodeYaml(doc).value());
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, doc);
  }
  // Long keys at two depths, one holding an empty list, must round-trip.
  const Nested nested = {{longer, {{longer, {"x"}}, {"b", {}}}}};
  auto back = DecodeYaml<Nested>(EncodeYaml(nested).value());
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, nested);
  auto list = DecodeYaml<std::vector<Texts>>(EncodeYaml(items).value());
  ASSERT_TRUE(list.has_value()) << list.error().message();
  EXPECT_EQ(*list, items);
}

TEST(YamlCodecTest, InvalidUtf8IsReplaced) {
  const std::vector<std::string> doc = {
      "a\xff"
      "b"};
  // The invalid byte is written as U+FFFD, and the item needs no quotes.
  EXPECT_EQ(EncodeYaml(doc).value(), "- a\uFFFDb\n");
}

TEST(YamlCodecTest, MapKeysComeOutInNaturalOrder) {
  // Natural order: the empty key first, then uppercase before lowercase, then digit runs by value,
  // so a1, a2 and a10 come out in that order.
  const std::map<std::string, int> doc = {{"a10", 1}, {"a2", 2}, {"a1", 3}, {"b", 4}, {"A", 5}, {"", 6}};
  EXPECT_EQ(EncodeYaml(doc).value(), "\"\": 6\nA: 5\na1: 3\na2: 2\na10: 1\nb: 4\n");

  // Runs of digits by value at any length; of equal values the run with
  // fewer leading zeros first.
  const std::string zeros(30, '0');
  // Each row lists keys in the expected order. Digit runs wider than 64 bits still compare by
  // value, leading zeros do not change a run's value, and in v1.9 and v1.10 each run is compared
  // on its own.
  const std::vector<std::string> ordered[] = {
      {"p2", "p10", "p9223372036854775807", "p9223372036854775808", "p18446744073709551617",
       "p99999999999999999999999999999"},
      {"a1", "a01", "a001", "a2", "a0010"},
      {"x" + zeros + "5", "x6", "x12", "x100"},
      {"k" + zeros + "1-b", "k" + zeros + "1-c", "k1" + zeros + "0", "k1" + zeros + "1"},
      {"v1.9", "v1.10", "v1.99999999999999999999", "v1.100000000000000000000", "v2.0"},
  };
  for (const auto& keys : ordered) {
    std::map<std::string, int> map;
    std::string want;
    // std::map keeps the keys in byte order, so the matching output shows the encoder reorders
    // them.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      map[keys[i]] = static_cast<int>(i);
      want += keys[i] + ": " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(EncodeYaml(map).value(), want);
  }
}

// YAML has no escape that reads back as a byte that is not UTF-8: such bytes
// go out as U+FFFD, and two keys that differ only there are refused.
TEST(YamlCodecTest, KeysThatDifferOnlyInInvalidUtf8AreRefused) {
  using Texts = std::map<std::string, std::string>;
  // Keys that stay distinct after replacement are accepted, sorted as replaced text. Each value is
  // quoted because it would read as a number.
  const auto apart = EncodeYaml(Texts{{"a\xff", "1"}, {"b\xfe", "2"}, {"a", "3"}});
  ASSERT_TRUE(apart.has_value()) << apart.error().message();
  EXPECT_EQ(*apart, "a: \"3\"\na\uFFFD: \"1\"\nb\uFFFD: \"2\"\n");

  // Each pair becomes the same key after replacement: two different invalid bytes, a real U+FFFD
  // against an invalid byte, and two different cut lead bytes.
  const std::pair<std::string, std::string> clashes[] = {
      {"a\xfe", "a\xff"},
      {"a\xef\xbf\xbd", "a\xff"},  // U+FFFD itself
      {"x\xc3", "x\xe2"},
  };
  for (const auto& [one, other] : clashes) {
    const auto refused = EncodeYaml(Texts{{one, "1"}, {other, "2"}});
    ASSERT_FALSE(refused.has_value()) << *refused;
    // The message quotes both keys as given, so the offending bytes appear as \x escapes.
    EXPECT_EQ(refused.error().message(), "yaml: mapping keys " + core::Quote(one) + " and " + core::Quote(other) +
                                             " differ only in bytes that are not UTF-8");
  }
  // Keys of any length are quoted cut, as other outside text.
  const std::string long_key(200000, 'k');
  // With 200000-byte keys, the message is built from core::OutsideText, which shortens each key.
  // The message size therefore stays under twice kOutsideTextLimit plus 200.
  const auto long_clash = EncodeYaml(Texts{{long_key + "\xfe", "1"}, {long_key + "\xff", "2"}});
  ASSERT_FALSE(long_clash.has_value());
  EXPECT_EQ(long_clash.error().message(), "yaml: mapping keys " + core::Quote(core::OutsideText(long_key + "\xfe")) +
                                              " and " + core::Quote(core::OutsideText(long_key + "\xff")) +
                                              " differ only in bytes that are not UTF-8");
  EXPECT_LT(long_clash.error().message().size(), 2 * core::kOutsideTextLimit + 200);
  // Anywhere in the document.
  const std::vector<std::map<std::string, Texts>> nested = {{{"outer", {{"a\xfe", "1"}, {"a\xff", "2"}}}}};
  const auto deep = EncodeYaml(nested);
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().message(),
            R"(yaml: mapping keys "a\xfe" and "a\xff" differ only in bytes that are not UTF-8)");
}

TEST(YamlCodecTest, ScalarsReadIntoTextsAndNumbersByTheReadersRules) {
  // Scalars decode by the target field's type. 5 and true go into text fields as written, 0x10
  // into int64 gives 16, and on gives true. ~ clears the optional, and in a text map 1.50 is kept
  // as written while null gives an empty text.
  auto doc = DecodeYaml<Doc>(
      "title: 5\nbody: true\ncount: 0x10\ntasks: 7\nenabled: on\nrate: 3\nsize: ~\n"
      "created: 2024-03-01T01:00:00-07:00\nprops: {a: 1.50, b: null}\n");
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  EXPECT_EQ(doc->Title, "5");
  EXPECT_EQ(doc->Body, "true");
  EXPECT_EQ(doc->Count, 16);
  EXPECT_EQ(doc->Tasks, 7u);
  EXPECT_TRUE(doc->Enabled);
  EXPECT_EQ(doc->Rate, 3.0);
  EXPECT_FALSE(doc->Size.has_value());
  EXPECT_EQ(doc->Created.FormatRFC3339(), "2024-03-01T01:00:00-07:00");
  const std::map<std::string, std::string> props = {{"a", "1.50"}, {"b", ""}};
  EXPECT_EQ(doc->Props, props);
}

TEST(YamlCodecTest, TypeErrorsAreReportedTogetherWithTheirLines) {
  // All type errors of one document are gathered under one heading, each with its line. Syntax
  // errors and time parse errors stand alone. Shown values are cut to seven characters plus "...",
  // as for 12345678901234567890123 and "just a text". Each repeated key points back to the line of
  // its first definition.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"title: x\ncount: abc\ntasks: -1\nenabled: [1]\n",
       "yaml: unmarshal errors:\n"
       "  line 2: cannot unmarshal !!str `abc` into int64\n"
       "  line 3: cannot unmarshal !!int `-1` into uint\n"
       "  line 4: cannot unmarshal !!seq into bool"},
      {"title: {a: 1}\nrate: \"1.5\"\n",
       "yaml: unmarshal errors:\n"
       "  line 1: cannot unmarshal !!map into string\n"
       "  line 2: cannot unmarshal !!str `1.5` into float64"},
      {"items: [{name: a, grid: x}]\n",
       "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `x` into [][]string"},
      {"count: 12345678901234567890123\n",
       "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!float `1234567...` into int64"},
      {"just a text", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `just a ...` into test.Doc"},
      {"title: a\ncount: 1\ntitle: b\n",
       "yaml: unmarshal errors:\n  line 3: mapping key \"title\" already defined at line 1"},
      {"title: a\ntitle: b\ncount: 1\ntitle: c\n",
       "yaml: unmarshal errors:\n"
       "  line 2: mapping key \"title\" already defined at line 1\n"
       "  line 4: mapping key \"title\" already defined at line 1"},
      {"a: b: c", "yaml: line 1: illegal map value"},
      {"created: soon", R"(parsing time "soon" as "2006-01-02T15:04:05Z07:00": cannot parse "soon" as "2006")"},
  };
  for (const auto& [text, want] : cases) {
    auto doc = DecodeYaml<Doc>(text);
    ASSERT_FALSE(doc.has_value()) << text;
    EXPECT_EQ(doc.error().message(), want) << text;
  }
}

TEST(YamlCodecTest, DecodingIntoAFilledRecordChangesOnlyWhatTheDocumentSays) {
  // DecodeYamlInto assigns only the keys present: lists are replaced, maps are merged key by key,
  // null resets the optional, and unknown keys are skipped.
  Doc d;
  d.Title = "keep";
  d.Count = 3;
  d.Size = "big";
  d.Empty = {"old1", "old2"};
  d.Props = {{"a", "1"}, {"b", "2"}};
  ASSERT_TRUE(
      DecodeYamlInto("{\"empty\": [\"new\"], \"props\": {\"b\": \"3\", \"c\": \"4\"}, \"size\": null, "
                     "\"unknown\": {\"deep\": [1]}}",
                     d));
  EXPECT_EQ(d.Title, "keep");
  EXPECT_EQ(d.Count, 3);
  EXPECT_FALSE(d.Size.has_value());
  EXPECT_EQ(d.Empty, std::vector<std::string>{"new"});
  const std::map<std::string, std::string> props = {{"a", "1"}, {"b", "3"}, {"c", "4"}};
  EXPECT_EQ(d.Props, props);
}

TEST(YamlCodecTest, DocumentlessTextIsNothingForUnmarshalAndEofForStreams) {
  Doc d;
  d.Title = "keep";
  // Empty input, a comment alone and a lone end marker hold no document. DecodeYamlInto succeeds
  // and leaves the record untouched, while DecodeYamlDocument reports EOF.
  for (const std::string_view empty : {"", "# only a comment\n", "...\n"}) {
    EXPECT_TRUE(DecodeYamlInto(empty, d).has_value());
    EXPECT_EQ(d.Title, "keep");
    const auto status = DecodeYamlDocument(empty, d);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().message(), "EOF");
  }
  // LoadYamlDocuments splits the stream at ---, and DecodeYamlNode decodes a single loaded
  // document.
  auto documents = LoadYamlDocuments("title: a\n---\ntitle: b\n");
  ASSERT_TRUE(documents.has_value());
  ASSERT_EQ(documents->size(), 2u);
  ASSERT_TRUE(DecodeYamlNode((*documents)[1], d));
  EXPECT_EQ(d.Title, "b");
}

TEST(YamlCodecTest, OmittedWhenEmptyTimesAndRecordsFollowYamlRules) {
  // An OmitEmpty time counts as empty only at its zero value, and a record only when all its
  // fields are empty. An engaged optional is written even when it holds an empty Item.
  Doc d;
  d.Child = Item{};
  auto text = EncodeYaml(d).value();
  EXPECT_EQ(text.find("updated"), std::string::npos);                   // the zero time is empty in YAML
  EXPECT_EQ(text.find("extra"), std::string::npos);                     // so is a record whose fields all are
  EXPECT_NE(text.find("child:\n    name: \"\"\n"), std::string::npos);  // a present optional is not
  // The Unix epoch is not the zero time, so updated is written.
  d.Updated = core::Time::FromUnix(0);
  d.Extra.Name = "x";
  text = EncodeYaml(d).value();
  EXPECT_NE(text.find("updated: 1970-01-01T00:00:00Z\n"), std::string::npos);
  EXPECT_NE(text.find("extra:\n    name: x\n"), std::string::npos) << text;
  // JSON writes times and records under the same rule all the same.
  const std::string json = EncodeJson(Doc{}).value();
  // In JSON the zero Time is written as 0001-01-01T00:00:00Z and the empty Extra as {"name":""},
  // despite OmitEmpty.
  EXPECT_NE(json.find(R"("updated":"0001-01-01T00:00:00Z","size":null,"extra":{"name":""})"), std::string::npos)
      << json;
}

TEST(YamlCodecTest, GenericValuesKeepScalarTypes) {
  // Generic nodes keep their resolved scalar types. Integers up to the uint64 maximum, floats,
  // bools and null stay unquoted in JSON, while plain text and 2024-01-02 become strings.
  // Converting back to YAML quotes texts that would read as other types, and keys come out sorted.
  auto node = LoadYamlDocuments("{b: [1, 1.5, true, null, text, \"2\", 2024-01-02], a: 18446744073709551615}");
  ASSERT_TRUE(node.has_value());
  auto json = YamlToJson(node->front());
  ASSERT_TRUE(json.has_value()) << json.error().message();
  EXPECT_EQ(EncodeJson(*json).value(), R"({"a":18446744073709551615,"b":[1,1.5,true,null,"text","2","2024-01-02"]})");
  EXPECT_EQ(EncodeYaml(*json).value(),
            "a: 18446744073709551615\nb:\n    - 1\n    - 1.5\n    - true\n    - null\n    - text\n    - \"2\"\n"
            "    - \"2024-01-02\"\n");
  // A mapping with a non-text key cannot become a JSON object, so the conversion fails.
  auto bad_keys = YamlToJson(LoadYamlDocuments("{1: a}").value().front());
  ASSERT_FALSE(bad_keys.has_value());
  EXPECT_EQ(bad_keys.error().message(), "json: unsupported type: map[interface {}]interface {}");
}

// Free-form values kept as they were read: written back with their scalars as
// written and their keys in map order.
struct Free {
  codec::Map<YAML::Node> Info;
  // OmitEmpty makes a Free with no info write as {}.
  static constexpr auto Codec() { return Record("test.Free", Field("info", &Free::Info).OmitEmpty()); }
};

TEST(YamlCodecTest, YamlNodesAreWrittenBackAsRead) {
  const std::string text =
      "info:\n"
      "    z: {b10: 1.50, b9: 0x1F}\n"
      "    a: [2024-01-02, \"2\", ~, yes, 'single', \"two\\nlines\"]\n"
      "    m: null\n";
  auto free = DecodeYaml<Free>(text);
  ASSERT_TRUE(free.has_value()) << free.error().message();
  ASSERT_EQ(free->Info.size(), 3u);
  EXPECT_TRUE(free->Info.at("a").IsSequence());
  // Scalars come back as written, such as 1.50, 0x1F and 2024-01-02. However, ~ becomes null, yes
  // is double-quoted, a single-quoted text goes plain and an escaped newline becomes a |- block.
  // Keys follow natural order, with b9 before b10.
  EXPECT_EQ(EncodeYaml(*free).value(),
            "info:\n"
            "    a:\n"
            "        - 2024-01-02\n"
            "        - \"2\"\n"
            "        - null\n"
            "        - \"yes\"\n"
            "        - single\n"
            "        - |-\n"
            "          two\n"
            "          lines\n"
            "    m: null\n"
            "    z:\n"
            "        b9: 0x1F\n"
            "        b10: 1.50\n");
  EXPECT_EQ(EncodeYaml(Free{}).value(), "{}\n");

  // A null key is the empty text, as a null text is; other keys that are no texts are type errors.
  auto keys = DecodeYaml<Free>("info:\n    ~: a\n    [k]: b\n    {k: v}: c\n    null: d\n");
  ASSERT_FALSE(keys.has_value());
  // Only the sequence and mapping keys are reported; the ~ and null keys cause no error.
  EXPECT_EQ(keys.error().message(),
            "yaml: unmarshal errors:\n"
            "  line 3: cannot unmarshal !!seq into string\n"
            "  line 4: cannot unmarshal !!map into string");
  auto null_key = DecodeYaml<Free>("info:\n    ~: a\n");
  ASSERT_TRUE(null_key.has_value()) << null_key.error().message();
  EXPECT_EQ(null_key->Info.at("").Scalar(), "a");

  // A sequence where a map is expected names the map type in the error.
  auto wrong = DecodeYaml<Free>("info: [a]\n");
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().message(),
            "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into map[string]interface {}");
}

// kSecret marks the record as secret. The test below expects type errors inside it to leave out
// the offending value.
struct Credentials {
  std::string Key;
  int Uses = 0;
  static constexpr auto Codec() {
    return Record("test.Credentials", Field("key", &Credentials::Key), Field("uses", &Credentials::Uses));
  }
  static constexpr bool kSecret = true;
};

// Secret records held through shared_ptr in a map, next to an ordinary int field.
struct Holder {
  codec::Map<std::shared_ptr<Credentials>> Keys;
  int Count = 0;
  static constexpr auto Codec() {
    return Record("test.Holder", Field("keys", &Holder::Keys), Field("count", &Holder::Count));
  }
};

TEST(YamlCodecTest, TypeErrorsInsideSecretRecordsShowNoValue) {
  auto held = DecodeYaml<Holder>(
      "keys:\n"
      "    a: s3cr3t\n"
      "    b:\n"
      "        uses: s3cr3t\n"
      "count: many\n");
  ASSERT_FALSE(held.has_value());
  // Errors inside secret records omit the backquoted value, even when a scalar stands where the
  // whole record belongs. The error on count still shows many.
  EXPECT_EQ(held.error().message(),
            "yaml: unmarshal errors:\n"
            "  line 2: cannot unmarshal !!str into test.Credentials\n"
            "  line 4: cannot unmarshal !!str into int\n"
            "  line 5: cannot unmarshal !!str `many` into int")
      << "values outside the secret record are still shown";
}

}  // namespace
}  // namespace velquarin::codec
