#include "core/codec/yaml_reader.hpp"

#include <gtest/gtest.h>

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
        Refused{"StrayCommaInSecondDocument", "a: 1\n---\n,\n", "yaml: line 3: did not find expected node content"},
        Refused{"NestedAliases", velquarin::testing::NestedAliases("schema_v2:\n", "  "),
                "yaml: line 6: document contains excessive aliasing"},
        Refused{"OneAliasTooMany", Aliases(kMaxAliasNodes + 1), "yaml: line 2: document contains excessive aliasing"},
        Refused{"AliasInsideItsOwnAnchor", "a: &loop [1, *loop]\n",
                "yaml: line 1: anchor 'loop' value contains itself"},
        Refused{"UndefinedAlias", "a: *nowhere\n", "yaml: line 1: the referenced anchor is not defined"}),
    [](const auto& info) { return info.param.name; });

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
  for (const Case& c : {Case{"", 0}, Case{"# only a comment\n", 0}, Case{"a: 1\n", 1}, Case{"---\n---\n", 2},
                        Case{"a: 1\n---\nb: 2\n", 2}}) {
    auto all = LoadYamlDocuments(c.text);
    ASSERT_TRUE(all.has_value()) << c.text << ": " << all.error().message();
    EXPECT_EQ(all->size(), c.documents) << c.text;
    auto first = LoadFirstYamlDocument(c.text);
    ASSERT_TRUE(first.has_value()) << c.text;
    EXPECT_EQ(first->has_value(), c.documents > 0) << c.text;
  }
}

}  // namespace
}  // namespace velquarin::codec
