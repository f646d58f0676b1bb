/*
 * Tests how the configuration is found, how command-line overrides act on it, and the pieces that
 * build it: the session profile clone, NewConfig's option chain, the flag binders and the override
 * flag set. Most tests go through Build, which parses arguments with a ParsedCommand and makes the
 * configuration inside the command callback, so the factory sees the parsed flags. Lookup tests
 * use a scratch directory on the real file system, so directories and symbolic links are judged by
 * the OS. The other tests use MemoryFs, whose read and write records show which files were opened
 * and that none was written.
 */
#include "appconfig/config.hpp"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "appconfig/config_test_support.hpp"
#include "appconfig/flags.hpp"
#include "appconfig/options.hpp"
#include "support/memory_fs.hpp"
#include "support/scratch_dir.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::appconfig {
namespace {

using testing::ParsedCommand;
using velquarin::testing::MemoryFs;
using velquarin::testing::ScratchDir;

// Home used with MemoryFs; the home file is then kHome + "/.velquarin/config".
constexpr const char* kHome = "/home/ada";

// dev is active and sets all three URL-related fields, while prod sets only account. Choosing prod
// therefore leaves base-url and data-plane-base-url empty, which the precedence cases check.
constexpr const char* kTwoProfiles =
    "version: 1.0.0\n"
    "active-profile: dev\n"
    "profiles:\n"
    "    dev:\n"
    "        account: dev-acct\n"
    "        base-url: https://dev.example/\n"
    "        data-plane-base-url: https://dp.dev.example/\n"
    "    prod:\n"
    "        account: prod-acct\n";

// Builds the configuration a resource command gets from these arguments,
// with home as $HOME, over the files of fs.
core::Result<ConfigPtr> Build(util::fs::FileSystemPtr fs, const std::string& home, const std::vector<std::string>& args,
                              std::vector<ConfigOption> extra = {}) {
  ParsedCommand parsed;
  // Starts as a failure, so a callback that never ran is reported as "not run" rather than leaving
  // an unset result.
  core::Result<ConfigPtr> config = core::Fail("not run");
  auto ran = parsed.Run(args, [&](cli::Command& c) {
    // The factory must run inside the callback, because only there are the command's flags parsed;
    // fs is moved in, so Build gives up its pointer.
    config = StandardConfigFactory({.Home = home})(std::move(fs), c.Flags(), extra);
    return core::Ok();
  });
  // Only a parse refusal is wrapped; a configuration failure goes back with its message unchanged,
  // since the callback itself returns Ok.
  if (!ran) return core::Fail(ran.error().Wrap("command line refused"));
  return config;
}

TEST(ConfigLookupTest, FindsTheFileInItsPlaces) {
  struct Case {
    std::string name;
    std::vector<std::string> cwd_files;  // "config", "config/" (a directory) or "config->target"
    bool home_file;
    std::vector<std::string> args;
    std::string want_path;  // relative to the scratch root, "~" for the home file
    std::string want_account;
  };
  // Each case writes a config whose account names its source ("cwd" or "home"), so the loaded
  // account shows which file won, not just the path.
  const Case cases[] = {
      {"working directory only", {"config"}, false, {}, "config", "cwd"},
      {"home only", {}, true, {}, "~", "home"},
      {"working directory before home", {"config"}, true, {}, "config", "cwd"},
      {"a directory named config is passed over", {"config/"}, true, {}, "~", "home"},
      {"a link to a file counts", {"target", "config->target"}, true, {}, "config", "cwd"},
      {"a link to a directory is passed over", {"dir/", "config->dir"}, true, {}, "~", "home"},
      {"--conf-file wins over both", {"config", "other"}, true, {"--conf-file", "other"}, "other", "cwd"},
  };
  // A fresh ScratchDir per case keeps files and links from one case out of the next.
  for (const Case& c : cases) {
    ScratchDir scratch;
    for (const std::string& f : c.cwd_files) {
      // A trailing slash makes a directory named config, which lookup must skip in favour of the
      // home file.
      if (f.ends_with('/')) {
        std::filesystem::create_directory(f);
      } else if (auto arrow = f.find("->"); arrow != std::string::npos) {
        // "config->dir" becomes create_symlink("dir", "config"): the text after the arrow is the
        // target and the text before it is the link's name.
        std::filesystem::create_symlink(f.substr(arrow + 2), f.substr(0, arrow));
      } else {
        ScratchDir::Write(f, "active-profile: p\nprofiles: {p: {account: cwd}}\n");
      }
    }
    const std::string home = scratch.root + "/ada";  // not the process's $HOME
    const std::string home_file = home + "/.velquarin/config";
    if (c.home_file) ScratchDir::Write(home_file, "active-profile: p\nprofiles: {p: {account: home}}\n");

    // The real OS file system is used here, so directories and symbolic links behave as they do on
    // disk.
    auto config = Build(util::fs::NewOsFs(), home, c.args);
    ASSERT_TRUE(config) << c.name << ": " << config.error().message();
    // "~" maps to the absolute home file; any other expected path is compared as the relative text
    // given.
    EXPECT_EQ((*config)->FilePath, c.want_path == "~" ? home_file : c.want_path) << c.name;
    EXPECT_EQ((*config)->Home, home) << c.name << ": the auth file is looked for there";
    auto session = (*config)->GetSessionProfile();
    ASSERT_TRUE(session) << c.name;
    EXPECT_EQ((*session)->Account, c.want_account) << c.name;
  }
}

TEST(ConfigLookupTest, FailuresNameTheirCause) {
  struct Case {
    std::string name;
    enum { kScratchHome, kEmpty } home;  // an unset $HOME reaches the options as empty
    bool cwd_file, home_file;
    std::vector<std::string> args;
    std::string want;
  };
  // The second case shows an explicit --conf-file never falls back to the home file, even when
  // that file exists. The last shows an empty home fails even with a working-directory config
  // present.
  const Case cases[] = {
      {"no file anywhere", Case::kScratchHome, false, false, {}, "unable to find a configuration file"},
      {"missing --conf-file, home file not read",
       Case::kScratchHome,
       false,
       true,
       {"--conf-file", "nope.yaml"},
       "open nope.yaml: no such file or directory"},
      {"--conf-file naming a directory",
       Case::kScratchHome,
       false,
       true,
       {"--conf-file", "."},
       "read .: is a directory"},
      {"HOME unset or empty", Case::kEmpty, true, false, {}, "$HOME is not defined"},
  };
  for (const Case& c : cases) {
    auto fs = std::make_shared<MemoryFs>();
    if (c.cwd_file) fs->Write("config", kTwoProfiles);
    if (c.home_file) fs->Write(std::string(kHome) + "/.velquarin/config", kTwoProfiles);
    // kEmpty passes the empty string as home, which is how an unset $HOME reaches the factory.
    auto config = Build(fs, c.home == Case::kEmpty ? "" : kHome, c.args);
    ASSERT_FALSE(config) << c.name;
    EXPECT_EQ(config.error().message(), c.want) << c.name;
    // A failed lookup must not create a default file.
    EXPECT_TRUE(fs->files_written.empty()) << c.name;
  }
}

// With --conf-file, an empty home is accepted, and files_read proves no other place was searched.
TEST(ConfigLookupTest, ConfFileNeedsNoHome) {
  auto fs = std::make_shared<MemoryFs>();
  fs->Write("elsewhere.yaml", kTwoProfiles);
  auto config = Build(fs, "", {"--conf-file", "elsewhere.yaml"});
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ((*config)->FilePath, "elsewhere.yaml");
  EXPECT_EQ(fs->files_read, std::vector<std::string>{"elsewhere.yaml"});
}

TEST(ConfigPrecedenceTest, FlagsActOnTheSessionCopyOnly) {
  struct Want {
    std::string account, base_url, data_plane;
  };
  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool with_data_plane_option;
    Want want;
  };
  // "ghost" yields an empty profile rather than an error. --account binds to the profile -p picks
  // even when given before it, and the empty string given to --base-url is a real value that
  // blanks the field.
  const Case cases[] = {
      {"file only", {}, false, {"dev-acct", "https://dev.example/", "https://dp.dev.example/"}},
      {"--profile chooses the profile", {"--profile", "prod"}, false, {"prod-acct", "", ""}},
      {"-p is --profile", {"-p", "prod"}, false, {"prod-acct", "", ""}},
      {"--profile naming no profile gives an empty one", {"-p", "ghost"}, false, {"", "", ""}},
      {"--account", {"--account", "other"}, false, {"other", "https://dev.example/", "https://dp.dev.example/"}},
      {"--base-url empty clears it for the run",
       {"--base-url", ""},
       false,
       {"dev-acct", "", "https://dp.dev.example/"}},
      {"--account applies to the profile --profile chose", {"--account", "x", "-p", "prod"}, false, {"x", "", ""}},
      {"a later flag wins",
       {"--account", "x", "--account", "y"},
       false,
       {"y", "https://dev.example/", "https://dp.dev.example/"}},
      {"--data-plane-base-url with its option",
       {"--data-plane-base-url", "https://dp.other/"},
       true,
       {"dev-acct", "https://dev.example/", "https://dp.other/"}},
      {"--data-plane-base-url without its option",
       {"--data-plane-base-url", "https://dp.other/"},
       false,
       {"dev-acct", "https://dev.example/", "https://dp.dev.example/"}},
  };
  for (const Case& c : cases) {
    auto fs = std::make_shared<MemoryFs>();
    fs->Write("config", kTwoProfiles);
    std::vector<ConfigOption> extra;
    // Without this option, --data-plane-base-url still parses but nothing binds it, as the last
    // case shows.
    if (c.with_data_plane_option) extra.push_back(DataPlaneBaseUrlConfigOption());

    auto config = Build(fs, kHome, c.args, extra);
    ASSERT_TRUE(config) << c.name << ": " << config.error().message();
    auto session = (*config)->GetSessionProfile();
    ASSERT_TRUE(session) << c.name;
    EXPECT_EQ((*session)->Account, c.want.account) << c.name;
    EXPECT_EQ((*session)->BaseUrl, c.want.base_url) << c.name;
    EXPECT_EQ((*session)->DataPlaneBaseUrl, c.want.data_plane) << c.name;

    // The profile read from the file keeps its values whatever the flags were, so overrides never
    // reach what was loaded.
    const ProfilePtr& file_dev = (*config)->Profiles.at("dev");
    EXPECT_EQ(file_dev->Account, "dev-acct") << c.name;
    EXPECT_EQ(file_dev->BaseUrl, "https://dev.example/") << c.name;
    EXPECT_EQ(file_dev->DataPlaneBaseUrl, "https://dp.dev.example/") << c.name;
    EXPECT_TRUE(fs->files_written.empty()) << c.name << ": the file is never written";
  }
}

TEST(ConfigPrecedenceTest, WithoutAnActiveProfileOnlyTheProfileFlagChoosesOne) {
  auto fs = std::make_shared<MemoryFs>();
  fs->Write("config", "profiles:\n    dev:\n        account: a\n");

  auto without_flags = Build(fs, kHome, {});
  // Building succeeds without an active profile; the failure only surfaces from GetSessionProfile
  // and carries ErrNoActiveProfile.
  ASSERT_TRUE(without_flags) << "a command that needs no profile still runs";
  auto session = (*without_flags)->GetSessionProfile();
  ASSERT_FALSE(session);
  EXPECT_TRUE(session.error().Is(ErrNoActiveProfile));
  EXPECT_EQ(session.error().message(), "no active profile");

  // --account alone fails the whole build, because binding it needs a profile to act on.
  auto with_account = Build(fs, kHome, {"--account", "x"});
  ASSERT_FALSE(with_account);
  EXPECT_EQ(with_account.error().message(), "no active profile");

  // -p supplies the profile name, so the account binding then succeeds.
  auto with_profile = Build(fs, kHome, {"--account", "x", "-p", "dev"});
  ASSERT_TRUE(with_profile);
  EXPECT_EQ((*with_profile)->GetSessionProfile().value()->Account, "x");
}

TEST(ConfigTest, SessionProfileIsMadeOncePerName) {
  Config config;
  config.ProfileName = "dev";
  config.Profiles["dev"] = std::make_shared<Profile>(Profile{"a", "b", "c", true, {{"k", YAML::Node("v")}}});

  auto first = config.GetSessionProfile();
  ASSERT_TRUE(first);
  // The session profile is a separate object, not the one stored in Profiles.
  EXPECT_NE(first->get(), config.Profiles["dev"].get());
  EXPECT_TRUE((*first)->AllowInsecure);
  // AllowInsecure is carried into the clone, but Info is not.
  EXPECT_TRUE((*first)->Info.empty()) << "a clone starts with empty info";
  (*first)->Account = "changed";
  // A second call returns the same clone, so edits persist for the session while the stored
  // profile keeps "a".
  EXPECT_EQ(config.GetSessionProfile().value()->Account, "changed");
  EXPECT_EQ(config.Profiles["dev"]->Account, "a");

  // Switching to a name absent from Profiles gives an empty session profile, and GetProfile then
  // yields a null pointer rather than an error.
  config.SessionProfileName = "other";
  EXPECT_EQ(config.GetSessionProfileName(), "other");
  auto other = config.GetSessionProfile();
  ASSERT_TRUE(other);
  EXPECT_EQ((*other)->Account, "");
  EXPECT_EQ(config.GetProfile().value(), nullptr);
}

TEST(ConfigTest, NewConfigStopsAtTheFirstFailingOption) {
  int ran = 0;
  auto config = NewConfig({
      [&](Config& c) {
        ++ran;
        // Before any option runs, Version is already "1.0.0" and Profiles is empty.
        EXPECT_EQ(c.Version, "1.0.0");
        EXPECT_TRUE(c.Profiles.empty());
        return core::Ok();
      },
      [&](Config&) -> core::Status {
        ++ran;
        return core::Fail("second failed");
      },
      [&](Config&) {
        ++ran;
        return core::Ok();
      },
  });
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error().message(), "second failed");
  // Options run in order and the chain stops at the first failure: ran is 2, the third never runs,
  // and its error passes through unchanged.
  EXPECT_EQ(ran, 2);
}

TEST(BindersTest, BindKnownFieldsAndRefuseOthers) {
  struct Case {
    std::string name;
    FlagBinderFunc binder;
    std::string value;
    std::string want_error;
  };
  // "profile" is not a ToConf field ("active-profile" is), and "info" cannot be set on the session
  // profile. Binding account with no ProfileName fails before any field is touched.
  const Case cases[] = {
      {"ToConf unknown field", ToConf("profile"), "x", "field profile is not supported"},
      {"ToSessionProfile unknown field", ToSessionProfile("info"), "x", "field info is not supported"},
      {"ToSessionProfile without a profile name", ToSessionProfile("account"), "x", "no active profile"},
  };
  for (const Case& c : cases) {
    Config config;
    auto bound = c.binder(config, c.value);
    ASSERT_FALSE(bound) << c.name;
    EXPECT_EQ(bound.error().message(), c.want_error) << c.name;
  }
  Config config;
  auto unsupported = ToConf("x")(config, "");
  ASSERT_FALSE(unsupported);
  // The refusal is typed as FieldNotSupportedError, so callers can read the refused field name.
  ASSERT_NE(unsupported.error().As<FieldNotSupportedError>(), nullptr);
  EXPECT_EQ(unsupported.error().As<FieldNotSupportedError>()->Field, "x");
  EXPECT_EQ(NoSuchProfileError{"qa"}.AsError().message(), "no such profile: qa");

  config.ProfileName = "p";
  // Only the exact lowercase "true" sets AllowInsecure; "TRUE", "1" and "" all give false.
  for (auto [value, want] : {std::pair{"true", true}, {"TRUE", false}, {"1", false}, {"", false}}) {
    ASSERT_TRUE(ToSessionProfile("allow-insecure")(config, value));
    EXPECT_EQ(config.GetSessionProfile().value()->AllowInsecure, want) << value;
  }
  ASSERT_TRUE(ToConf("active-profile")(config, "q"));
  EXPECT_EQ(config.ProfileName, "q");
}

TEST(BindersTest, OnlyFlagsGivenAreBound) {
  Config config;
  config.ProfileName = "from-file";
  config.Flags = {{"profile", ""}};
  int calls = 0;
  auto counting = [&](Config&, const std::string&) {
    ++calls;
    return core::Ok();
  };
  // BindFlags calls a binder only for names present in config.Flags. profile is present with the
  // empty text, so ProfileName becomes empty; account is absent, so counting never runs.
  ASSERT_TRUE(BindFlags({{"profile", ToConf("active-profile")}, {"account", counting}})(config));
  EXPECT_EQ(config.ProfileName, "") << "a flag given the empty text binds the empty text";
  EXPECT_EQ(calls, 0);
}

TEST(WithFlagsTest, RecordsFlagsGivenAndPositionalArguments) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> flags;
    std::vector<std::string> positional;
  };
  // Flags are keyed by long name, so -p is recorded as profile. A bare boolean flag is recorded as
  // "true", and flags not given are absent. Positional arguments keep their order wherever they
  // appear.
  const Case cases[] = {
      {{}, {}, {}},
      {{"--force"}, {{"force", "true"}}, {}},
      {{"--force=false"}, {{"force", "false"}}, {}},
      {{"-p", "dev", "a", "b"}, {{"profile", "dev"}}, {"a", "b"}},
      {{"x", "--account", "", "--data-plane-base-url", "u"}, {{"account", ""}, {"data-plane-base-url", "u"}}, {"x"}},
  };
  for (const Case& c : cases) {
    ParsedCommand parsed;
    ASSERT_TRUE(parsed.Run(c.args, [&](cli::Command& command) {
      auto config = NewConfig({WithFlags(command.Flags())});
      EXPECT_TRUE(config);
      EXPECT_EQ((*config)->Flags, c.flags);
      EXPECT_EQ((*config)->Args, c.positional);
      return core::Ok();
    })) << parsed.err.str();
  }
  ParsedCommand parsed;
  ASSERT_TRUE(parsed.Run({"--data-plane-base-url", "a", "--data-plane-base-url", "b"},
                         [](cli::Command&) { return core::Ok(); }));
  // A repeated flag keeps its last value.
  EXPECT_EQ(*parsed.data_plane_base_url, "b");
}

TEST(FlagsTest, NamesShorthandsAndUsage) {
  const cli::FlagSet set = OverrideFlagSet();
  const auto& flags = set.Flags();
  // Exactly four string flags with empty defaults, in this order; only profile has a shorthand.
  ASSERT_EQ(flags.size(), 4u);
  const std::vector<std::tuple<std::string, std::string, std::string>> want = {
      {"conf-file", "", "specify (or override) the conf file location"},
      {"account", "", "override the account"},
      {"base-url", "", "override the control plane base URL"},
      {"profile", "p", "override active profile"},
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(std::tie(flags[i]->Name, flags[i]->Shorthand, flags[i]->Usage), want[i]);
    EXPECT_EQ(flags[i]->DefValue, "");
    EXPECT_EQ(flags[i]->Value->Type(), "string");
  }
  // Each call makes new flag objects, so two calls never share a flag.
  EXPECT_NE(NewFlagConfFile(), NewFlagConfFile()) << "a new flag each time";
  EXPECT_NE(OverrideFlagSet().Flags().front(), OverrideFlagSet().Flags().front());

  ParsedCommand parsed;
  // data-plane-base-url is not in the override set; ParsedCommand's command defines it.
  const cli::Flag* data_plane = parsed.command.Flags().Lookup("data-plane-base-url");
  ASSERT_NE(data_plane, nullptr);
  EXPECT_EQ(data_plane->Usage, "override the data plane base URL");
}

}  // namespace
}  // namespace velquarin::appconfig
