/*
 * Checks reading and writing of the configuration and auth YAML files. NewConfig, given a reader
 * or a file option, parses YAML into Config and its map of Profile pointers, and EncodeConfigYaml
 * and WriteConfigFile write it back in one fixed layout; NewAuth and WriteAuth do the same for
 * tokens. The tests cover defaults on empty input, error messages that cite lines, quoting of
 * texts that would read back as other types, natural ordering of names, file modes on rewrite,
 * profile names that cannot be stored, refused before any write, and a prompt failure on hostile
 * YAML.
 */
#include "appconfig/yaml_io.hpp"

#include <chrono>
#include <sstream>

#include <gtest/gtest.h>

#include "appconfig/options.hpp"
#include "support/fault_fs.hpp"
#include "support/hostile_yaml.hpp"
#include "support/memory_fs.hpp"
#include "support/scratch_dir.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::appconfig {
namespace {

using velquarin::testing::ScratchDir;

// Reads the text through the reader option, so a test needs no file; the stream is local, so all
// parsing happens within this call.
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
  // The version is kept as written; reading does not compare it with the current format.
  EXPECT_EQ(c.Version, "2.5.0") << "any version is read without complaint";
  EXPECT_EQ(c.ProfileName, "prod");
  ASSERT_EQ(c.Profiles.size(), 2u);
  // A profile key with no value stays in the map as a null pointer, rather than being dropped or
  // becoming an empty Profile.
  EXPECT_EQ(c.Profiles.at("bare"), nullptr);
  const Profile& prod = *c.Profiles.at("prod");
  // The YAML integer 123 is read into the string field as "123".
  EXPECT_EQ(prod.Account, "123");
  EXPECT_EQ(prod.BaseUrl, "https://cp.example/");
  EXPECT_EQ(prod.DataPlaneBaseUrl, "https://dp.example/");
  // The YAML word yes is accepted as boolean true.
  EXPECT_TRUE(prod.AllowInsecure);
  ASSERT_EQ(prod.Info.size(), 2u);
  // Info keeps arbitrary YAML nodes, so a list under it is still a sequence after reading.
  EXPECT_EQ(prod.Info.at("team").as<std::string>(), "data");
  EXPECT_TRUE(prod.Info.at("tags").IsSequence());
}

TEST(ConfigYamlTest, EmptyOrNullValuesKeepTheDefaults) {
  // Each text gives no values: it is empty, holds only a comment, is an empty document, or has
  // keys with null values. All of them give version 1.0.0, no active profile and no profiles.
  for (const std::string text : {"", "# only a comment\n", "---\n", "version:\nactive-profile:\n"}) {
    auto config = FromText(text);
    ASSERT_TRUE(config) << text;
    EXPECT_EQ((*config)->Version, "1.0.0") << text;
    EXPECT_EQ((*config)->ProfileName, "") << text;
    EXPECT_TRUE((*config)->Profiles.empty()) << text;
  }
}

TEST(ConfigYamlTest, TypeAndSyntaxErrorsNameTheirLines) {
  struct Case {
    std::string text, want;
  };
  // Type mismatches are gathered under one header with a line for each offending node; the quoted
  // "true" is a string, so it is refused as a bool. A duplicate key cites both of its lines, and
  // syntax errors carry only "yaml: line N".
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
  // In order, the fields are account, base URL, data-plane URL, allow-insecure and info, as the
  // expected output below shows.
  config.Profiles["dev"] = std::make_shared<Profile>(Profile{"dev-acct", "https://cp/", "", false, {}});
  config.Profiles["prod"] =
      std::make_shared<Profile>(Profile{"123", "", "https://dp/", true, {{"team", YAML::Load("[a, b]")}}});
  config.Profiles["blank"] = std::make_shared<Profile>();
  config.Profiles["none"] = nullptr;

  auto encoded = EncodeConfigYaml(config);
  ASSERT_TRUE(encoded);
  // FilePath and Flags are left out, and so are empty fields other than account, which is written
  // even when empty. A null profile is written as null, names are sorted, "123" is quoted to stay
  // a string, and four-space indents with block sequences are used.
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

  // Reading the output back gives the same values, including the null profile, the quoted numeric
  // account and the two-item list.
  auto reread = FromText(*encoded);
  ASSERT_TRUE(reread) << reread.error().message();
  EXPECT_EQ((*reread)->Profiles.at("prod")->Account, "123");
  EXPECT_EQ((*reread)->Profiles.at("none"), nullptr);
  EXPECT_EQ((*reread)->Profiles.at("prod")->Info.at("team").size(), 2u);
}

TEST(ConfigYamlTest, ProfileNamesInNaturalOrder) {
  Config config;
  // Natural order compares runs of digits by their value, so p2 must come before p10, where plain
  // string order would put it after.
  for (const char* name : {"p10", "p2", "b", "a1"}) config.Profiles[name] = std::make_shared<Profile>();
  auto encoded = EncodeConfigYaml(config);
  ASSERT_TRUE(encoded);
  std::vector<std::size_t> at;
  // Records where each name occurs in the output. A missing name gives npos, the largest value,
  // which would still pass the sortedness check in last place, so the npos check is needed too.
  for (const char* name : {"a1:", "b:", "p2:", "p10:"}) at.push_back(encoded->find(name));
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << *encoded;
  EXPECT_EQ(std::find(at.begin(), at.end(), std::string::npos), at.end()) << *encoded;
}

TEST(ConfigYamlTest, TextsThatWouldReadAsOtherTypesAreQuoted) {
  Config config;
  // Every text except plain would read back as a boolean, null, number or empty value, so it must
  // be written in quotes to read back as the same string.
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
  // Mode 0644 is set so that the rewrite can be checked to keep it.
  ScratchDir::Write("config", original, 0644);
  auto fs = util::fs::NewOsFs();
  auto config = NewConfig({WithYamlFile(fs, "config")});
  ASSERT_TRUE(config);
  (*config)->ProfileName = "prod";

  ASSERT_TRUE(WriteConfigFile(**config, *fs));
  // The leading comment and the two-space layout are gone, and the file comes back in the
  // encoder's own layout with only active-profile changed.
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
  // With a filesystem whose writes fail, WriteConfigFile reports the failure and the file on disk
  // keeps its previous content.
  velquarin::testing::FaultFs failing("write");
  EXPECT_FALSE(WriteConfigFile(**config, failing));
  EXPECT_EQ(ScratchDir::Read("config"), before) << "a failed write changes nothing";
}

// The files the program writes, read and written back: what it wrote itself
// comes back byte for byte; comments, unknown keys and other layouts come back
// in its own layout without them.
TEST(FileFormsTest, FilesReadAreWrittenBackInTheProgramsLayout) {
  enum class Kind { Config, Auth };
  struct Case {
    std::string name;
    Kind kind;
    std::string file;
    // An empty want means the file must come back byte for byte.
    std::string want;  // "" when the file comes back as it is
  };
  // At 1025 characters this name is over the 1024-character limit YAML sets for a plain key, so it
  // is written in the explicit "? key" form.
  const std::string long_name(1025, 'n');
  // Info scalars such as 0x1F, 1.50, dates and block text keep their written form. Unknown keys in
  // a token set are dropped, an auth file's own version is kept, and the old token-set layout
  // gives empty tokens rather than being converted.
  const Case cases[] = {
      {"configuration with every key", Kind::Config,
       "version: 1.0.0\n"
       "active-profile: prod\n"
       "profiles:\n"
       "    dev:\n"
       "        account: dev-acct\n"
       "        base-url: https://cp.example/\n"
       "    prod:\n"
       "        account: \"123\"\n"
       "        data-plane-base-url: https://dp.example/\n"
       "        allow-insecure: true\n"
       "        info:\n"
       "            owner: data\n"
       "            tags:\n"
       "                - a\n"
       "                - b\n",
       ""},
      {"configuration without profiles", Kind::Config,
       "version: 2.0.0\n"
       "active-profile: \"\"\n"
       "profiles: {}\n",
       ""},
      {"profiles with no content and with an empty account", Kind::Config,
       "version: 1.0.0\n"
       "active-profile: none\n"
       "profiles:\n"
       "    blank:\n"
       "        account: \"\"\n"
       "    none: null\n",
       ""},
      {"profile names that need quotes, natural order or an explicit key", Kind::Config,
       "version: 1.0.0\n"
       "active-profile: \"true\"\n"
       "profiles:\n"
       "    \"123\":\n"
       "        account: a\n"
       "    'a: b':\n"
       "        account: b\n"
       "    café:\n"
       "        account: c\n"
       "    ? " +
           long_name +
           "\n"
           "    :\n"
           "        account: d\n"
           "    p2:\n"
           "        account: e\n"
           "    p10:\n"
           "        account: f\n"
           "    \"true\":\n"
           "        account: g\n",
       ""},
      {"free-form info keeps its scalars as written", Kind::Config,
       "version: 1.0.0\n"
       "active-profile: prod\n"
       "profiles:\n"
       "    prod:\n"
       "        account: a\n"
       "        info:\n"
       "            a9: 0x1F\n"
       "            a10: 1.50\n"
       "            date: 2024-01-02\n"
       "            list:\n"
       "                - \"2\"\n"
       "                - null\n"
       "                - text\n"
       "            nested:\n"
       "                deep:\n"
       "                    - k: v\n"
       "            quoted: \"yes\"\n"
       "            text: |-\n"
       "                two\n"
       "                lines\n",
       ""},
      {"comments, unknown keys and another layout are not kept", Kind::Config,
       "# written by hand\n"
       "extra: [1, 2]\n"
       "active-profile: dev   # the usual one\n"
       "profiles:\n"
       "  dev: {account: a, unknown: x, allow-insecure: no, info: {}, base-url: ''}\n"
       "version: 1.0.0\n",
       "version: 1.0.0\n"
       "active-profile: dev\n"
       "profiles:\n"
       "    dev:\n"
       "        account: a\n"},
      {"empty configuration", Kind::Config, "", "version: 1.0.0\nactive-profile: \"\"\nprofiles: {}\n"},
      {"auth file with several profiles", Kind::Auth,
       "version: 1.0.0\n"
       "tokens:\n"
       "    \"123\":\n"
       "        access_token: \"456\"\n"
       "    dev:\n"
       "        access_token: a-dev\n"
       "        refresh_token: r-dev\n"
       "        id_token: i-dev\n"
       "        expiry: 2030-01-02T03:04:05.123+02:00\n"
       "    empty: {}\n"
       "    ? " +
           long_name +
           "\n"
           "    :\n"
           "        expiry: 2030-01-02T03:04:05Z\n"
           "    none: null\n",
       ""},
      {"auth file without tokens", Kind::Auth, "version: 1.0.0\ntokens: {}\n", ""},
      {"auth file with other keys and no tokens key", Kind::Auth,
       "version: 1.2.0\n"
       "other: x\n",
       "version: 1.2.0\n"
       "tokens: {}\n"},
      {"auth file with unknown keys in a token set", Kind::Auth,
       "version: 1.0.0\n"
       "tokens:\n"
       "  dev: {access_token: a, scope: y}\n",
       "version: 1.0.0\n"
       "tokens:\n"
       "    dev:\n"
       "        access_token: a\n"},
      {"old auth layout is written in the current one", Kind::Auth,
       "token-set:\n"
       "    access_token: old\n",
       "version: 1.0.0\n"
       "tokens: {}\n"},
  };
  // Each case gets a fresh in-memory filesystem that holds the file with mode 0640.
  for (const Case& c : cases) {
    auto fs = std::make_shared<velquarin::testing::MemoryFs>();
    fs->Write("file", c.file, 0640);
    if (c.kind == Kind::Config) {
      auto config = NewConfig({WithYamlFile(fs, "file")});
      ASSERT_TRUE(config) << c.name << ": " << config.error().message();
      ASSERT_TRUE(WriteConfigFile(**config, *fs)) << c.name;
      EXPECT_EQ(fs->Perm("file"), 0640u) << c.name << ": the mode is kept";
    } else {
      auto auth = NewAuth({WithAuthYamlFile(fs, "file")});
      ASSERT_TRUE(auth) << c.name << ": " << auth.error().message();
      // Whatever mode the auth file had, it comes back as 0600 in every case here, while a
      // configuration file keeps its 0640.
      ASSERT_TRUE(WriteAuth(**auth, *fs, "/home/ada", nullptr)) << c.name;
      EXPECT_EQ(fs->Perm("file"), 0600u) << c.name << ": tokens are private";
    }
    EXPECT_EQ(fs->Read("file"), c.want.empty() ? c.file : c.want) << c.name;
  }
}

// As in the auth file: such a name would be written as a replaced name, two
// of them as one key twice, and no later run could read the file.
TEST(WriteConfigFileTest, ANameYamlCannotCarryIsRefusedBeforeTheFileIsTouched) {
  // The two names after a are not valid UTF-8, as the expected error says. Reading still accepts
  // them, so three profiles are loaded.
  const std::string file =
      "version: 1.0.0\n"
      "active-profile: a\n"
      "profiles:\n"
      "    a:\n"
      "        account: a\n"
      "    caf\xe9:\n"
      "        account: a1\n"
      "    caf\xe8:\n"
      "        account: a2\n";
  auto fs = std::make_shared<velquarin::testing::MemoryFs>();
  fs->Write("config", file);
  auto config = NewConfig({WithYamlFile(fs, "config")});
  ASSERT_TRUE(config) << config.error().message();
  ASSERT_EQ((*config)->Profiles.size(), 3u);

  auto written = WriteConfigFile(**config, *fs);
  ASSERT_FALSE(written);
  // The error cites caf\xe8, which comes later in the file but sorts before caf\xe9.
  EXPECT_EQ(written.error().message(),
            R"(profile name "caf\xe8" is not valid UTF-8: it cannot be stored in the configuration file)");
  EXPECT_EQ(fs->Read("config"), file);
  // No other file is left in the directory, and no write or directory creation was attempted.
  EXPECT_EQ(fs->Names("."), std::vector<std::string>{"config"});
  EXPECT_TRUE(fs->files_written.empty());
  EXPECT_TRUE(fs->dirs_made.empty());
}

TEST(ConfigYamlTest, HostileFilesEndAtOnceWithAnError) {
  struct Case {
    std::string name, text, want;
  };
  const Case cases[] = {
      {"nested aliases", velquarin::testing::NestedAliases("profiles:\n    dev:\n        info:\n", "            "),
       "yaml: line 8: document contains excessive aliasing"},
      {"a profile that contains itself", "profiles: &p\n    dev: *p\n",
       "yaml: line 2: anchor 'p' value contains itself"},
      {"info that contains itself", "profiles:\n    dev:\n        info: &i {self: *i}\n",
       "yaml: line 3: anchor 'i' value contains itself"},
      {"a stray comma after a comment", "# generated\n,\n", "yaml: line 2: did not find expected node content"},
  };
  for (const Case& c : cases) {
    auto fs = std::make_shared<velquarin::testing::MemoryFs>();
    fs->Write("config", c.text);
    const auto start = std::chrono::steady_clock::now();
    auto config = NewConfig({WithYamlFile(fs, "config")});
    ASSERT_FALSE(config) << c.name;
    EXPECT_EQ(config.error().message(), c.want) << c.name;
    // Looping or expanding would take seconds and gigabytes, not this.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
  }
}

}  // namespace
}  // namespace velquarin::appconfig
