#include "appconfig/yaml_io.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "appconfig/options.hpp"
#include "util/fs/fault_fs.hpp"
#include "util/fs/os_fs.hpp"
#include "util/fs/scratch_dir.hpp"

namespace velquarin::appconfig {
namespace {

using velquarin::testing::ScratchDir;

core::Result<ConfigPtr> FromText(const std::string& text) {
  std::istringstream in(text);
  return NewConfig({WithYamlReader(in)});
}

TEST(ConfigYamlTest, ReadsEveryKeyAndIgnoresOthers) {
  auto config = FromText(
      "version: 2.5.0\n"
      "active-profile: prod\n"
      "unknown: [1, 2]\n"
      "profiles:\n"
      "    prod:\n"
      "        account: 123\n"
      "        base-url: https://cp.example/\n"
      "        data-plane-base-url: https://dp.example/\n"
      "        allow-insecure: yes\n"
      "        extra: ignored\n"
      "        info:\n"
      "            team: data\n"
      "            tags: [a, b]\n"
      "    bare:\n");
  ASSERT_TRUE(config) << config.error().message();
  const Config& c = **config;
  EXPECT_EQ(c.Version, "2.5.0") << "any version is read without complaint";
  EXPECT_EQ(c.ProfileName, "prod");
  ASSERT_EQ(c.Profiles.size(), 2u);
  EXPECT_EQ(c.Profiles.at("bare"), nullptr);
  const Profile& prod = *c.Profiles.at("prod");
  EXPECT_EQ(prod.Account, "123");
  EXPECT_EQ(prod.BaseUrl, "https://cp.example/");
  EXPECT_EQ(prod.DataPlaneBaseUrl, "https://dp.example/");
  EXPECT_TRUE(prod.AllowInsecure);
  ASSERT_EQ(prod.Info.size(), 2u);
  EXPECT_EQ(prod.Info.at("team").as<std::string>(), "data");
  EXPECT_TRUE(prod.Info.at("tags").IsSequence());
}

TEST(ConfigYamlTest, EmptyOrNullValuesKeepTheDefaults) {
  for (const std::string text : {"", "# only a comment\n", "---\n", "version:\nactive-profile:\n"}) {
    auto config = FromText(text);
    ASSERT_TRUE(config) << text;
    EXPECT_EQ((*config)->Version, "1.0.0") << text;
    EXPECT_EQ((*config)->ProfileName, "") << text;
    EXPECT_TRUE((*config)->Profiles.empty()) << text;
  }
}

TEST(ConfigYamlTest, TypeAndSyntaxErrors) {
  struct Case {
    std::string text, want;
  };
  const Case cases[] = {
      {"profiles:\n    dev:\n        account: a\n        allow-insecure: maybe\n",
       "yaml: unmarshal errors:\n  line 4: cannot unmarshal !!str `maybe` into bool"},
      {"profiles:\n    dev:\n        allow-insecure: \"true\"\n",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!str `true` into bool"},
      {"version: [1]\nprofiles:\n    dev:\n        account: {a: b}\n",
       "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string\n"
       "  line 4: cannot unmarshal !!map into string"},
      {"profiles: [dev]\n",
       "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into map[string]*appconfig.Profile"},
      {"profiles:\n    dev: 12\n",
       "yaml: unmarshal errors:\n  line 2: cannot unmarshal !!int `12` into appconfig.Profile"},
      {"just text\n", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `just text` into appconfig.Config"},
      {"profiles:\n    dev:\n        info: 1.5\n",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!float `1.5` into map[string]interface {}"},
      {"active-profile: a\nprofiles: {}\nactive-profile: b\n",
       "yaml: unmarshal errors:\n  line 3: mapping key \"active-profile\" already defined at line 1"},
      {"version: [1.0.0\n", "yaml: line 2: end of sequence flow not found"},
      {"a: b: c\n", "yaml: line 1: illegal map value"},
  };
  for (const Case& c : cases) {
    auto config = FromText(c.text);
    ASSERT_FALSE(config) << c.text;
    EXPECT_EQ(config.error().message(), c.want) << c.text;
  }
}

TEST(ConfigYamlTest, EncodesTheStoredFieldsOnly) {
  Config config;
  config.ProfileName = "prod";
  config.FilePath = "not stored";
  config.Flags = {{"account", "not stored"}};
  config.Profiles["dev"] = std::make_shared<Profile>(Profile{"dev-acct", "https://cp/", "", false, {}});
  config.Profiles["prod"] =
      std::make_shared<Profile>(Profile{"123", "", "https://dp/", true, {{"team", YAML::Load("[a, b]")}}});
  config.Profiles["blank"] = std::make_shared<Profile>();
  config.Profiles["none"] = nullptr;

  auto encoded = EncodeConfigYaml(config);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(*encoded,
            "version: 1.0.0\n"
            "active-profile: prod\n"
            "profiles:\n"
            "    blank:\n"
            "        account: \"\"\n"
            "    dev:\n"
            "        account: dev-acct\n"
            "        base-url: https://cp/\n"
            "    none: null\n"
            "    prod:\n"
            "        account: \"123\"\n"
            "        data-plane-base-url: https://dp/\n"
            "        allow-insecure: true\n"
            "        info:\n"
            "            team:\n"
            "                - a\n"
            "                - b\n");

  auto reread = FromText(*encoded);
  ASSERT_TRUE(reread) << reread.error().message();
  EXPECT_EQ((*reread)->Profiles.at("prod")->Account, "123");
  EXPECT_EQ((*reread)->Profiles.at("none"), nullptr);
  EXPECT_EQ((*reread)->Profiles.at("prod")->Info.at("team").size(), 2u);
}

TEST(ConfigYamlTest, ProfileNamesInNaturalOrder) {
  Config config;
  for (const char* name : {"p10", "p2", "b", "a1"}) config.Profiles[name] = std::make_shared<Profile>();
  auto encoded = EncodeConfigYaml(config);
  ASSERT_TRUE(encoded);
  std::vector<std::size_t> at;
  for (const char* name : {"a1:", "b:", "p2:", "p10:"}) at.push_back(encoded->find(name));
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << *encoded;
  EXPECT_EQ(std::find(at.begin(), at.end(), std::string::npos), at.end()) << *encoded;
}

TEST(ConfigYamlTest, TextsThatWouldReadAsOtherTypesAreQuoted) {
  Config config;
  for (const std::string text : {"true", "no", "null", "~", "12", "-1.5e3", "0x1F", ".inf", "", "plain"}) {
    config.ProfileName = text;
    auto encoded = EncodeConfigYaml(config);
    ASSERT_TRUE(encoded);
    const bool quoted = encoded->find("active-profile: \"" + text + "\"\n") != std::string::npos;
    EXPECT_EQ(quoted, text != "plain") << *encoded;
    auto reread = FromText(*encoded);
    ASSERT_TRUE(reread);
    EXPECT_EQ((*reread)->ProfileName, text);
  }
}

TEST(WriteConfigFileTest, RewritesTheFileItWasReadFromKeepingItsMode) {
  ScratchDir scratch;
  const std::string original =
      "# Generated by someone\n"
      "version: 1.0.0\n"
      "active-profile: dev\n"
      "profiles:\n"
      "  dev:\n"
      "    account: a\n"
      "  prod:\n"
      "    account: b\n";
  ScratchDir::Write("config", original, 0644);
  auto fs = util::fs::NewOsFs();
  auto config = NewConfig({WithYamlFile(fs, "config")});
  ASSERT_TRUE(config);
  (*config)->ProfileName = "prod";

  ASSERT_TRUE(WriteConfigFile(**config, *fs));
  EXPECT_EQ(ScratchDir::Read("config"),
            "version: 1.0.0\n"
            "active-profile: prod\n"
            "profiles:\n"
            "    dev:\n"
            "        account: a\n"
            "    prod:\n"
            "        account: b\n");
  EXPECT_EQ(ScratchDir::Perm("config"), 0644u);

  const std::string before = ScratchDir::Read("config");
  (*config)->ProfileName = "dev";
  velquarin::testing::FaultFs failing("write");
  EXPECT_FALSE(WriteConfigFile(**config, failing));
  EXPECT_EQ(ScratchDir::Read("config"), before) << "a failed write changes nothing";
}

}  // namespace
}  // namespace velquarin::appconfig
