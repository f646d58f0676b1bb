/*
 * Tests reading, migrating and writing the auth file that keeps each profile's token set. Reads
 * run against an in-memory file system. They check which versions and layouts NewAuth accepts,
 * where it looks for the file, and that reading never writes. Writes run against the real file
 * system in a scratch home. They check permissions, the lock file left beside the auth file, round
 * trips, that a failure at each step keeps the old file, and that concurrent stores of different
 * profiles all survive. MigrateBytes and MigrateAuthV0ToV1 are tested on their own for order and
 * for which input the old-layout migration takes.
 */
#include "appconfig/auth.hpp"

#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/fault_fs.hpp"
#include "support/memory_fs.hpp"
#include "support/scratch_dir.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::appconfig {
namespace {

using velquarin::testing::FaultFs;
using velquarin::testing::MemoryFs;
using velquarin::testing::ScratchDir;

constexpr const char* kHome = "/home/ada";

constexpr const char* kUnrecognized = "unrecognized auth file format - please upgrade your CLI or use a different file";
constexpr const char* kNoLongerSupported = "auth file format is no longer supported - please use a different file";

// Builds a current-layout file whose version line is the given text. dev has access, refresh and
// an expiry with a fractional second and an offset, while prod has only an access token, so both a
// full and a sparse set are read.
std::string TokensFile(std::string_view version) {
  return fmt::format(
      "version: {}\n"
      "tokens:\n"
      "    dev:\n"
      "        access_token: a-dev\n"
      "        refresh_token: r-dev\n"
      "        expiry: 2030-01-02T03:04:05.5+02:00\n"
      "    prod:\n"
      "        access_token: a-prod\n",
      version);
}

// Reads one named file only, with no search of the working directory or the home.
core::Result<AuthPtr> ReadAuth(util::fs::FileSystemPtr fs, const std::string& path) {
  return NewAuth({WithAuthYamlFile(std::move(fs), path)});
}

TEST(AuthFileTest, ReadsOnlyTheVersionsAndLayoutsItKnows) {
  struct Case {
    std::string name;
    std::string content;
    std::string want_error;  // "" for success
    std::vector<std::string> want_profiles;
  };
  // Accepted versions are those whose major number is 1, with or without a leading v, minor, patch
  // or prerelease. Major 0 gets its own message, and any other text, or a file that is not a
  // mapping with a version, reads as unrecognized. A version with no tokens key is valid and
  // empty. The old token-set layout without a version is migrated, and its single token set is
  // dropped.
  const Case cases[] = {
      {"version 1.0.0 with two profiles", TokensFile("1.0.0"), "", {"dev", "prod"}},
      {"higher minor version", TokensFile("1.7.2"), "", {"dev", "prod"}},
      {"major version only", TokensFile("1"), "", {"dev", "prod"}},
      {"prerelease of major 1", TokensFile("1.0.0-rc.1"), "", {"dev", "prod"}},
      {"leading v", TokensFile("v1.0.0"), "", {"dev", "prod"}},
      {"major version 2", TokensFile("2.0.0"), kUnrecognized, {}},
      {"prerelease of major 2", TokensFile("2.0.0-alpha"), kUnrecognized, {}},
      {"major version 0", TokensFile("0.9.0"), kNoLongerSupported, {}},
      {"not a version", TokensFile("one"), kUnrecognized, {}},
      {"leading zero", TokensFile("01.0.0"), kUnrecognized, {}},
      {"tokens without version", "tokens:\n    dev:\n        access_token: a\n", kUnrecognized, {}},
      {"empty file", "", kUnrecognized, {}},
      {"comment only", "# nothing\n", kUnrecognized, {}},
      {"not YAML", "version: [1.0.0\n", kUnrecognized, {}},
      {"not a mapping", "- 1.0.0\n", kUnrecognized, {}},
      {"token set of the wrong type", "version: 1.0.0\ntokens:\n    dev: [a]\n", kUnrecognized, {}},
      {"expiry that is no time", "version: 1.0.0\ntokens:\n    dev:\n        expiry: soon\n", kUnrecognized, {}},
      {"no tokens key", "version: 1.0.0\n", "", {}},
      {"profile without a token set", "version: 1.0.0\ntokens:\n    dev:\n", "", {"dev"}},
      {"old layout is migrated and its tokens dropped",
       "token-set:\n    access_token: old\n    refresh_token: old-r\n",
       "",
       {}},
      {"old layout with a version is not migrated",
       "version: 0.1.0\ntoken-set:\n    access_token: old\n",
       kNoLongerSupported,
       {}},
      {"old layout with an empty token set", "token-set:\n", kUnrecognized, {}},
  };
  for (const Case& c : cases) {
    auto fs = std::make_shared<MemoryFs>();
    fs->Write("auth", c.content);

    auto auth = ReadAuth(fs, "auth");
    if (!c.want_error.empty()) {
      ASSERT_FALSE(auth) << c.name;
      EXPECT_EQ(auth.error().message(), c.want_error) << c.name;
      continue;
    }
    ASSERT_TRUE(auth) << c.name << ": " << auth.error().message();
    std::vector<std::string> names;
    // Names are gathered in the order the container yields them and compared with the case's list,
    // including the empty list for files without profiles.
    for (const auto& [name, tokens] : (*auth)->Tokens) names.push_back(name);
    EXPECT_EQ(names, c.want_profiles) << c.name;
    EXPECT_EQ((*auth)->FilePath, "auth") << c.name;
    EXPECT_TRUE(fs->files_written.empty()) << c.name << ": reading never rewrites the file";
  }
}

TEST(AuthFileTest, TokenSetsAreReadWhole) {
  auto fs = std::make_shared<MemoryFs>();
  fs->Write("auth", TokensFile("1.0.0"));
  auto auth = ReadAuth(fs, "auth");
  ASSERT_TRUE(auth) << auth.error().message();

  const auto& dev = (*auth)->Tokens.at("dev");
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->AccessToken, "a-dev");
  EXPECT_EQ(dev->RefreshToken, "r-dev");
  // The expiry formats back to the same text, so its fractional second and its offset are kept
  // rather than normalised.
  EXPECT_EQ(dev->Expiry.FormatRFC3339Nano(), "2030-01-02T03:04:05.5+02:00");
  EXPECT_EQ((*auth)->Tokens.at("prod")->AccessToken, "a-prod");
  // A profile without an expiry key gets the zero time, not an error.
  EXPECT_TRUE((*auth)->Tokens.at("prod")->Expiry.IsZero());
  EXPECT_EQ((*auth)->Version, "1.0.0");
}

TEST(AuthFileTest, MigratedFileReadsAsEmptyCurrentVersion) {
  std::istringstream in("token-set:\n    access_token: old\n");
  // The target starts with a path, a foreign version and a stale profile. The decode replaces all
  // three, so nothing of the earlier record survives.
  Auth auth{"kept?", "9.9.9", {{"stale", nullptr}}};
  ASSERT_TRUE(DecodeAuthWithMigrations(in, auth));
  EXPECT_EQ(auth.Version, "1.0.0");
  EXPECT_TRUE(auth.Tokens.empty());
  EXPECT_EQ(auth.FilePath, "") << "the target takes the decoded record whole";
}

TEST(AuthFileTest, LooksInTheWorkingDirectoryThenTheHome) {
  struct Case {
    std::string name;
    bool cwd_file, cwd_dir, home_file, allow_missing;
    std::string want_path;  // "~" for the home file, "" for none
    std::string want_error;
  };
  // The working-directory file named auth wins over the home file, and a directory with that name
  // counts as absent. When nothing is found, allow_missing decides between an empty record with no
  // path and an error.
  const Case cases[] = {
      {"working directory first", true, false, true, true, "auth", ""},
      {"home when the working directory has none", false, false, true, true, "~", ""},
      {"a directory named auth is passed over", false, true, true, true, "~", ""},
      {"nothing found, missing allowed", false, false, false, true, "", ""},
      {"nothing found, missing refused", false, false, false, false, "", "unable to find an auth file"},
  };
  for (const Case& c : cases) {
    auto fs = std::make_shared<MemoryFs>();
    const std::string home_file = std::string(kHome) + "/.velquarin/auth";
    if (c.cwd_file) fs->Write("auth", TokensFile("1.0.0"));
    if (c.cwd_dir) fs->MakeDir("auth");
    if (c.home_file) fs->Write(home_file, TokensFile("1.0.0"));

    auto auth = NewAuth({WithAuthFileSupport(fs, kHome, c.allow_missing)});
    if (!c.want_error.empty()) {
      ASSERT_FALSE(auth) << c.name;
      EXPECT_EQ(auth.error().message(), c.want_error) << c.name;
      continue;
    }
    ASSERT_TRUE(auth) << c.name << ": " << auth.error().message();
    EXPECT_EQ((*auth)->FilePath, c.want_path == "~" ? home_file : c.want_path) << c.name;
    // Even when no file is found, the record carries the current version.
    EXPECT_EQ((*auth)->Version, "1.0.0") << c.name;
    EXPECT_EQ((*auth)->Tokens.size(), c.want_path.empty() ? 0u : 2u) << c.name;
  }
}

// An unset or empty $HOME reaches these as "".
TEST(AuthFileTest, HomeMustBeDefined) {
  auto fs = std::make_shared<MemoryFs>();
  fs->Write("auth", TokensFile("1.0.0"));

  // The home is checked before the working directory is searched: the auth file written there is
  // not even used.
  auto found = NewAuth({WithAuthFileSupport(fs, "", true)});
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message(), "$HOME is not defined");
  auto path = DefaultAuthFilePath("");
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().message(), "$HOME is not defined");
  auto written = WriteAuth(Auth{"", "1.0.0", {}}, *fs, "", nullptr);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(), "$HOME is not defined");
  auto stored = StoreProfileTokens(*fs, "", "", "qa", std::make_shared<service::auth::TokenSet>(), nullptr);
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().message(), "$HOME is not defined");
  // Once the home is missing, neither writer touches the file system: no file is written and no
  // directory is made.
  EXPECT_TRUE(fs->files_written.empty());
  EXPECT_TRUE(fs->dirs_made.empty());
  EXPECT_EQ(DefaultAuthFilePath("/home/ada").value(), "/home/ada/.velquarin/auth");
}

TEST(AuthFileTest, OpenErrorsComeFromTheFileSystem) {
  auto missing = ReadAuth(std::make_shared<MemoryFs>(), "gone");
  ASSERT_FALSE(missing);
  // The text is the file system's own error with the path in it; the reader adds no prefix.
  EXPECT_EQ(missing.error().message(), "open gone: no such file or directory");
}

TEST(AuthFileTest, NewAuthAppliesOptionsInOrder) {
  std::vector<std::string> seen;
  // Options run in turn on one record, which starts at version 1.0.0. The second option sees the
  // first one's change, and its failure stops the third and becomes NewAuth's error.
  auto auth = NewAuth({
      [&](Auth& a) {
        seen.push_back(a.Version);
        a.Version = "2";
        return core::Ok();
      },
      [&](Auth& a) -> core::Status {
        seen.push_back(a.Version);
        return core::Fail("stop");
      },
      [&](Auth&) {
        seen.push_back("never");
        return core::Ok();
      },
  });
  ASSERT_FALSE(auth);
  EXPECT_EQ(auth.error().message(), "stop");
  EXPECT_EQ(seen, (std::vector<std::string>{"1.0.0", "2"}));
}

TEST(MigrateBytesTest, RunsInOrderOverTheLastAppliedOutput) {
  auto append = [](std::string suffix) -> BytesMigration {
    return [suffix](std::istream& in, std::ostream& out) -> core::Result<bool> {
      out << in.rdbuf() << suffix;
      return true;
    };
  };
  BytesMigration skip = [](std::istream&, std::ostream& out) -> core::Result<bool> {
    out << "ignored";
    return false;
  };
  BytesMigration broken = [](std::istream&, std::ostream&) -> core::Result<bool> { return core::Fail("broken"); };

  // Each migration reads the last applied output, and a skipped one's output is thrown away: x,
  // then x1, the skip leaves x1, then x12. An empty list returns the input unchanged, and a
  // failing migration stops the chain.
  EXPECT_EQ(MigrateBytes("x", {append("1"), skip, append("2")}), "x12");
  EXPECT_EQ(MigrateBytes("x", {}), "x");
  auto failed = MigrateBytes("x", {append("1"), broken, append("2")});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "broken");
}

TEST(MigrateBytesTest, V0ToV1AppliesOnlyToTheOldLayout) {
  struct Case {
    std::string input;
    bool applies;
  };
  // Only the old token-set layout with no version, or an empty one, is migrated. A set version,
  // the new layout, broken YAML and an empty file are passed over without error. Applied, the
  // migration writes a fixed empty current-layout file, dropping the old tokens.
  const Case cases[] = {
      {"token-set:\n    access_token: a\n", true},
      {"version: \"\"\ntoken-set:\n    access_token: a\n", true},
      {"version: 1.0.0\ntoken-set:\n    access_token: a\n", false},
      {"tokens: {}\n", false},
      {"token-set: [broken\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    auto applied = MigrateAuthV0ToV1(in, out);
    ASSERT_TRUE(applied) << c.input;
    EXPECT_EQ(*applied, c.applies) << c.input;
    EXPECT_EQ(out.str(), c.applies ? "version: 1.0.0\ntokens: {}\n" : "") << c.input;
  }
}

class WriteAuthTest : public ::testing::Test {
 protected:
  // Three kinds of entry: a full set with a millisecond expiry, an empty set written as {}, and a
  // null set written as null. Writing and reading then cover all three.
  static Auth TwoProfiles(std::string path) {
    auto expiry = core::Time::ParseRFC3339("2030-01-02T03:04:05.123+02:00");
    return Auth{std::move(path),
                "1.0.0",
                {{"dev", std::make_shared<service::auth::TokenSet>(
                             service::auth::TokenSet{"a-dev", "r-dev", "i-dev", *expiry})},
                 {"empty", std::make_shared<service::auth::TokenSet>()},
                 {"none", nullptr}}};
  }
  // Each test gets its own scratch home and working directory. The real file system lets
  // permissions, locks and renames be checked.
  ScratchDir scratch_;
  util::fs::FileSystemPtr fs_ = util::fs::NewOsFs();
};

TEST_F(WriteAuthTest, DefaultPathCreatesThePrivateDirectoryAndFile) {
  // An empty FilePath means the default home path, which WriteAuth creates together with its
  // directory.
  ASSERT_TRUE(WriteAuth(TwoProfiles(""), *fs_, scratch_.home, nullptr));
  const std::string dir = scratch_.home + "/.velquarin";
  EXPECT_EQ(ScratchDir::Perm(dir), 0700u);
  EXPECT_EQ(ScratchDir::Perm(dir + "/auth"), 0600u);
  EXPECT_EQ(ScratchDir::Read(dir + "/auth"),
            "version: 1.0.0\n"
            "tokens:\n"
            "    dev:\n"
            "        access_token: a-dev\n"
            "        refresh_token: r-dev\n"
            "        id_token: i-dev\n"
            "        expiry: 2030-01-02T03:04:05.123+02:00\n"
            "    empty: {}\n"
            "    none: null\n");
  // The lock file stays beside the auth file after the write, and no temporary file is left.
  EXPECT_EQ(ScratchDir::Names(dir), (std::vector<std::string>{"auth", "auth.lock"}));
}

TEST_F(WriteAuthTest, ARecordReadFromTheWorkingDirectoryIsWrittenBackThere) {
  // Both files exist. The working-directory one is found first, and it starts with mode 0644.
  ScratchDir::Write("auth", TokensFile("1.0.0"), 0644);
  ScratchDir::Write(scratch_.home + "/.velquarin/auth", TokensFile("1.0.0"));
  auto auth = NewAuth({WithAuthFileSupport(fs_, scratch_.home, true)});
  ASSERT_TRUE(auth);
  ASSERT_EQ((*auth)->FilePath, "auth");
  (*auth)->Tokens["qa"] = std::make_shared<service::auth::TokenSet>(service::auth::TokenSet{"a-qa", "", "", {}});

  // FilePath is kept, so the write goes back to the working directory, not to the home default.
  ASSERT_TRUE(WriteAuth(**auth, *fs_, scratch_.home, nullptr));
  EXPECT_EQ((*auth)->FilePath, "auth");
  EXPECT_EQ(ScratchDir::Read(scratch_.home + "/.velquarin/auth"), TokensFile("1.0.0")) << "home file untouched";
  // Rewriting narrows the mode from 0644 to 0600.
  EXPECT_EQ(ScratchDir::Perm("auth"), 0600u);
  auto reread = ReadAuth(fs_, "auth");
  ASSERT_TRUE(reread);
  EXPECT_EQ((*reread)->Tokens.size(), 3u);
  EXPECT_EQ((*reread)->Tokens.at("qa")->AccessToken, "a-qa");
  EXPECT_EQ((*reread)->Tokens.at("dev")->Expiry, (*auth)->Tokens.at("dev")->Expiry);
}

TEST_F(WriteAuthTest, RoundTripKeepsEveryField) {
  const Auth written = TwoProfiles("auth");
  ASSERT_TRUE(WriteAuth(written, *fs_, scratch_.home, nullptr));
  auto read = ReadAuth(fs_, "auth");
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ((*read)->Tokens.size(), 3u);
  const auto& dev = *(*read)->Tokens.at("dev");
  const auto& want = *written.Tokens.at("dev");
  EXPECT_EQ(std::tie(dev.AccessToken, dev.RefreshToken, dev.IdToken),
            std::tie(want.AccessToken, want.RefreshToken, want.IdToken));
  EXPECT_EQ(dev.Expiry, want.Expiry);
  // A null token set survives the round trip as null, not as an empty set.
  EXPECT_EQ((*read)->Tokens.at("none"), nullptr);
}

// A temporary file an earlier version left under the one fixed name is
// someone else's now: neither reused nor removed.
TEST_F(WriteAuthTest, AnOldFixedTemporaryNameIsLeftAlone) {
  // A large, world-writable file under that name. Its untouched content afterwards shows the write
  // used another temporary name.
  ScratchDir::Write("auth.tmp", std::string(5000, 'x'), 0666);
  ASSERT_TRUE(WriteAuth(TwoProfiles("auth"), *fs_, scratch_.home, nullptr));
  EXPECT_EQ(ScratchDir::Read("auth.tmp"), std::string(5000, 'x'));
  auto read = ReadAuth(fs_, "auth");
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(ScratchDir::Perm("auth"), 0600u);
}

TEST_F(WriteAuthTest, AFailedWriteLeavesTheFileAsItWas) {
  // FaultFs fails the named step. Every failure is reported with the step name first, and the
  // original file stays byte for byte, whether the failure comes at making the directory or at the
  // final rename.
  for (const std::string step : {"mkdir", "open", "lock", "write", "rename"}) {
    ScratchDir::Write("auth", TokensFile("1.0.0"));
    FaultFs faulty(step);
    auto written = WriteAuth(TwoProfiles("auth"), faulty, scratch_.home, nullptr);
    ASSERT_FALSE(written) << step;
    EXPECT_TRUE(written.error().message().starts_with(step)) << written.error().message();
    EXPECT_EQ(ScratchDir::Read("auth"), TokensFile("1.0.0")) << step;
  }
}

// Two names that differ only in bytes YAML cannot carry would both be written
// as one replaced name: a duplicate key that makes the file unreadable.
TEST_F(WriteAuthTest, ANameYamlCannotCarryIsRefusedBeforeTheFileIsTouched) {
  // Two profile names that are not valid UTF-8 and differ only in their last byte.
  const std::string file =
      "version: 1.0.0\n"
      "tokens:\n"
      "    caf\xe9:\n"
      "        access_token: a1\n"
      "    caf\xe8:\n"
      "        access_token: a2\n";
  ScratchDir::Write("auth", file);
  auto auth = ReadAuth(fs_, "auth");
  ASSERT_TRUE(auth) << auth.error().message();
  ASSERT_EQ((*auth)->Tokens.size(), 2u);
  (*auth)->Tokens["caf\xe9"]->AccessToken = "refreshed";

  // Only the name check's error is expected even though the first file-system step would fail, so
  // the check runs before any file-system call.
  FaultFs untouchable("mkdir");  // any file-system step would fail with its own error
  auto written = WriteAuth(**auth, untouchable, scratch_.home, nullptr);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(),
            R"(profile name "caf\xe8" is not valid UTF-8: its tokens cannot be stored in the auth file)");
  // The real file system refuses the same record too.
  EXPECT_FALSE(WriteAuth(**auth, *fs_, scratch_.home, nullptr));
  EXPECT_EQ(ScratchDir::Read("auth"), file);
  // Not even a lock file appears, unlike after a successful write.
  EXPECT_EQ(ScratchDir::Names("."), std::vector<std::string>{"auth"});
}

// One profile's tokens go into the file as it is when they are stored, the
// other entries kept as they are there.
TEST_F(WriteAuthTest, StoringAProfilesTokensKeepsWhatTheFileHolds) {
  struct Case {
    std::string name;
    std::optional<std::string> content;  // nullopt: no file
    std::string want;                    // the file afterwards
  };
  const std::string stored =
      "    qa:\n"
      "        access_token: a-qa\n";
  // With no file or an empty one, a new current file is made. An existing file keeps its version
  // and its other profiles, and its qa entry is replaced whole. An old-layout file is migrated
  // first and loses its tokens.
  const Case cases[] = {
      {"no file", std::nullopt, "version: 1.0.0\ntokens:\n" + stored},
      {"empty file", "", "version: 1.0.0\ntokens:\n" + stored},
      {"other profiles, version kept",
       "version: 1.2.0\ntokens:\n    dev:\n        access_token: a-dev\n    qa:\n        access_token: old\n",
       "version: 1.2.0\ntokens:\n    dev:\n        access_token: a-dev\n" + stored},
      {"earlier layout, migrated", "token-set:\n    access_token: old\n", "version: 1.0.0\ntokens:\n" + stored},
  };
  const auto qa = std::make_shared<service::auth::TokenSet>(service::auth::TokenSet{"a-qa", "", "", {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own file state, so the previous case's output is removed first.
    std::filesystem::remove("auth");
    if (c.content) ScratchDir::Write("auth", *c.content, 0644);
    ASSERT_TRUE(StoreProfileTokens(*fs_, scratch_.home, "auth", "qa", qa, nullptr));
    EXPECT_EQ(ScratchDir::Read("auth"), c.want);
    EXPECT_EQ(ScratchDir::Perm("auth"), 0600u);
  }
}

TEST_F(WriteAuthTest, StoringRefusesAFileItCannotKeepTheEntriesOf) {
  const auto qa = std::make_shared<service::auth::TokenSet>(service::auth::TokenSet{"a-qa", "", "", {}});
  // An unrecognized version and a broken file both block the store with the unrecognized error,
  // prefixed by the path, and leave the file as it was.
  for (const std::string content : {"version: 2.0.0\ntokens: {}\n", "tokens: [\n"}) {
    ScratchDir::Write("auth", content);
    auto stored = StoreProfileTokens(*fs_, scratch_.home, "auth", "qa", qa, nullptr);
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().message(), std::string("auth: ") + kUnrecognized);
    EXPECT_TRUE(stored.error().Is(ErrAuthFileUnrecognized));
    EXPECT_EQ(ScratchDir::Read("auth"), content);
  }
  // The name check also covers the profile being stored, not only the names read from the file.
  auto unnamed = StoreProfileTokens(*fs_, scratch_.home, "auth", "caf\xe9", qa, nullptr);
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().message(),
            R"(profile name "caf\xe9" is not valid UTF-8: its tokens cannot be stored in the auth file)");
}

// Runs storing different profiles' tokens at the same time each read the
// file under its lock, so none writes back a copy older than another's.
TEST_F(WriteAuthTest, ConcurrentStoresKeepEveryProfile) {
  constexpr int kWriters = 24;
  ScratchDir::Write("auth", TokensFile("1.0.0"), 0600);
  std::vector<std::thread> writers;
  std::vector<core::Status> results(kWriters);
  for (int i = 0; i < kWriters; ++i) {
    // 24 threads store different profiles into one file at once. The file ends with all 24 plus
    // the two it began with, which only holds if each one rereads under the lock.
    writers.emplace_back([&, i] {
      util::fs::OsFileSystem own;  // each run has its own
      const std::string name = fmt::format("p{:02}", i);
      results[static_cast<std::size_t>(i)] = StoreProfileTokens(
          own, scratch_.home, "auth", name,
          std::make_shared<service::auth::TokenSet>(service::auth::TokenSet{"a-" + name, "", "", {}}), nullptr);
    });
  }
  for (auto& writer : writers) writer.join();
  for (const auto& result : results) EXPECT_TRUE(result) << result.error().message();
  auto read = ReadAuth(fs_, "auth");
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ((*read)->Tokens.size(), kWriters + 2u);
  for (int i = 0; i < kWriters; ++i) {
    const std::string name = fmt::format("p{:02}", i);
    ASSERT_TRUE((*read)->Tokens.contains(name)) << name;
    EXPECT_EQ((*read)->Tokens.at(name)->AccessToken, "a-" + name);
  }
  // Only the auth file and its lock remain; no writer leaves a temporary file.
  EXPECT_EQ(ScratchDir::Names("."), (std::vector<std::string>{"auth", "auth.lock"}));
}

}  // namespace
}  // namespace velquarin::appconfig
