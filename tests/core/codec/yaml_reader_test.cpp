#include "core/codec/yaml_reader.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "core/codec/codec.hpp"
#include "support/hostile_yaml.hpp"

namespace velquarin::codec {
namespace {

// A flow list of n aliases of one scalar: n nodes brought in by aliases.
std::string Aliases(int n) {
  std::string text = "one: &s x\nmany: [";
  for (int i = 0; i < n; ++i) text += i > 0 ? ", *s" : "*s";
  return text + "]\n";
}

struct Refused {
  std::string name;
  std::string text;
  std::string error;

  friend void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }
};

class YamlReaderRefusesTest : public ::testing::TestWithParam<Refused> {};

TEST_P(YamlReaderRefusesTest, EndsAtOnceWithAnError) {
  const auto start = std::chrono::steady_clock::now();
  const auto all = LoadYamlDocuments(GetParam().text);
  const auto first = LoadFirstYamlDocument(GetParam().text);
  ASSERT_FALSE(all.has_value());
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(all.error().message(), GetParam().error);
  EXPECT_EQ(first.error().message(), GetParam().error);
  // Looping or expanding would take seconds and gigabytes, not this.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, YamlReaderRefusesTest,
    ::testing::Values(
        Refused{"StrayComma", ",", "yaml: line 1: did not find expected node content"},
        Refused{"StrayCommaAfterComments", "# c\n\n  ,\n", "yaml: line 3: did not find expected node content"},
        Refused{"NestedAliases", velquarin::testing::NestedAliases("schema_v2:\n", "  "),
                "yaml: line 6: document contains excessive aliasing"},
        Refused{"OneAliasTooMany", Aliases(kMaxAliasNodes + 1), "yaml: line 2: document contains excessive aliasing"},
        Refused{"AliasInsideItsOwnAnchor", "a: &loop [1, *loop]\n",
                "yaml: line 1: anchor 'loop' value contains itself"},
        Refused{"UndefinedAlias", "a: *nowhere\n", "yaml: line 1: the referenced anchor is not defined"}),
    [](const auto& info) { return info.param.name; });

// What follows the first document is the business of readers of the whole
// stream only.
TEST(YamlReaderTest, TheFirstDocumentIsReadWithoutWhatFollows) {
  struct Case {
    std::string name;
    std::string text;
    std::string error;  // of the reader of all documents
  };
  const Case cases[] = {
      {"a stray comma", "a: 1\n---\n,\n", "yaml: line 3: did not find expected node content"},
      {"an open flow sequence", "a: 1\n---\nb: [\n", "yaml: line 4: end of sequence flow not found"},
      {"an undefined alias", "a: 1\n...\nb: *nowhere\n", "yaml: line 3: the referenced anchor is not defined"},
      {"too many aliases", "a: 1\n---\n" + Aliases(kMaxAliasNodes + 1),
       "yaml: line 4: document contains excessive aliasing"},
  };
  for (const Case& c : cases) {
    const auto all = LoadYamlDocuments(c.text);
    ASSERT_FALSE(all.has_value()) << c.name;
    EXPECT_EQ(all.error().message(), c.error) << c.name;
    const auto first = LoadFirstYamlDocument(c.text);
    ASSERT_TRUE(first.has_value()) << c.name << ": " << first.error().message();
    ASSERT_TRUE(first->has_value()) << c.name;
    EXPECT_EQ((**first)["a"].as<std::string>(), "1") << c.name;
  }
}

// A mapping of n profiles with their token sets, as the auth and
// configuration files grow, then a sequence of n items; with `duplicates`
// the mapping ends with its first profile and its middle one again.
std::string LargeDocument(int n, bool duplicates = false) {
  std::string text = "tokens:\n";
  for (int i = 0; i < n; ++i) {
    text += fmt::format("    p{0}:\n        access_token: a-{0}\n        refresh_token: r-{0}\n", i);
  }
  if (duplicates) text += fmt::format("    p0: {{}}\n    p{}: {{}}\n", n / 2);
  text += "items:\n";
  for (int i = 0; i < n; ++i) text += fmt::format("    - item-{}\n", i);
  return text;
}

struct Large {
  Map<Map<std::string>> Tokens;
  List<std::string> Items;

  static constexpr auto Codec() {
    return Record("test.Large", Field("tokens", &Large::Tokens), Field("items", &Large::Items));
  }
};

// The best of a few runs of reading and decoding the text: the least
// disturbed by other work on the machine.
std::chrono::duration<double> ReadTime(const std::string& text) {
  std::chrono::duration<double> best = std::chrono::hours(1);
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const auto decoded = DecodeYaml<Large>(text);
    best = std::min<std::chrono::duration<double>>(best, std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(decoded.has_value());
  }
  return best;
}

TEST(YamlReaderTest, LargeDocumentsAreReadWhole) {
  constexpr int kProfiles = 2000;
  const auto decoded = DecodeYaml<Large>(LargeDocument(kProfiles));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  ASSERT_EQ(decoded->Tokens.size(), std::size_t{kProfiles});
  EXPECT_EQ(decoded->Tokens.at("p1999").at("refresh_token"), "r-1999");
  ASSERT_EQ(decoded->Items.size(), std::size_t{kProfiles});
  EXPECT_EQ(decoded->Items.back(), "item-1999");

  // Each repeated key is reported against its first line, however far back.
  const auto repeated = DecodeYaml<Large>(LargeDocument(kProfiles, true));
  ASSERT_FALSE(repeated.has_value());
  EXPECT_EQ(repeated.error().message(),
            fmt::format("yaml: unmarshal errors:\n"
                        "  line {0}: mapping key \"p0\" already defined at line 2\n"
                        "  line {1}: mapping key \"p{2}\" already defined at line {3}",
                        3 * kProfiles + 2, 3 * kProfiles + 3, kProfiles / 2, 3 * (kProfiles / 2) + 2));
}

// Outside input costs time in proportion to its size: four times the
// profiles take about four times as long, where a cost per key that grows
// with the keys before it takes sixteen.
TEST(YamlReaderTest, ReadingTimeGrowsLinearlyWithTheDocument) {
  constexpr int kProfiles = 2000;
  const auto small = ReadTime(LargeDocument(kProfiles));
  const auto large = ReadTime(LargeDocument(4 * kProfiles));
  EXPECT_LT(large, 8 * small) << "n: " << small.count() << " s, 4n: " << large.count() << " s";
}

TEST(YamlReaderTest, AliasesWithinTheBoundAreExpanded) {
  auto many = LoadFirstYamlDocument(Aliases(kMaxAliasNodes));
  ASSERT_TRUE(many.has_value()) << many.error().message();
  ASSERT_TRUE(many->has_value());
  EXPECT_EQ((**many)["many"].size(), kMaxAliasNodes);

  // The bound holds for the whole text, whatever the documents.
  auto halves = LoadYamlDocuments(Aliases(kMaxAliasNodes / 2) + "---\n" + Aliases(kMaxAliasNodes / 2));
  ASSERT_TRUE(halves.has_value()) << halves.error().message();
  EXPECT_EQ(halves->size(), 2u);
  auto beyond = LoadYamlDocuments(Aliases(kMaxAliasNodes) + "---\n" + Aliases(1));
  ASSERT_FALSE(beyond.has_value());
  EXPECT_EQ(beyond.error().message(), "yaml: line 5: document contains excessive aliasing");

  using Nested = std::map<std::string, std::map<std::string, std::string>>;
  auto merged = DecodeYaml<Nested>("base: &b {x: \"1\", y: \"2\"}\ncopy: *b\n");
  ASSERT_TRUE(merged.has_value()) << merged.error().message();
  EXPECT_EQ(merged->at("copy"), (std::map<std::string, std::string>{{"x", "1"}, {"y", "2"}}));
}

TEST(YamlReaderTest, DocumentsAreCountedAsWritten) {
  struct Case {
    std::string text;
    std::size_t documents;
  };
  // A document end marker with nothing before it ends no document.
  for (const Case& c : {Case{"", 0}, Case{"# only a comment\n", 0}, Case{"a: 1\n", 1}, Case{"---\n---\n", 2},
                        Case{"a: 1\n---\nb: 2\n", 2}, Case{"...\n", 0}, Case{"... # end\n\n...\n", 0},
                        Case{"\xEF\xBB\xBF...", 0}, Case{"...\na: 1\n", 1}, Case{"---\n...\n", 1},
                        Case{"...\n---\n", 1}, Case{"a: 1\n...\n...\n", 1}, Case{"...\na: 1\n---\nb: 2\n", 2}}) {
    auto all = LoadYamlDocuments(c.text);
    ASSERT_TRUE(all.has_value()) << c.text << ": " << all.error().message();
    EXPECT_EQ(all->size(), c.documents) << c.text;
    auto first = LoadFirstYamlDocument(c.text);
    ASSERT_TRUE(first.has_value()) << c.text;
    EXPECT_EQ(first->has_value(), c.documents > 0) << c.text;
  }
}

TEST(YamlReaderTest, LinesAfterLeadingDocumentEndMarkersAreCountedAsWritten) {
  const std::string text = "...\n... # again\nname: x\ncount: many\n";
  auto first = LoadFirstYamlDocument(text);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ((**first)["name"].as<std::string>(), "x");

  struct Counted {
    std::string Name;
    int Count = 0;
    static constexpr auto Codec() {
      return Record("test.Counted", Field("name", &Counted::Name), Field("count", &Counted::Count));
    }
  };
  const auto decoded = DecodeYaml<Counted>(text);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().message(), "yaml: unmarshal errors:\n  line 4: cannot unmarshal !!str `many` into int");
  const auto unreadable = LoadFirstYamlDocument("...\nname: [\n");
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_EQ(unreadable.error().message(), "yaml: line 3: end of sequence flow not found");
}

}  // namespace
}  // namespace velquarin::codec
