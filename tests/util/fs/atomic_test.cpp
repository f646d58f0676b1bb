#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "util/fs/atomic.hpp"
#include "util/fs/fault_fs.hpp"
#include "util/fs/os_fs.hpp"
#include "util/fs/scratch_dir.hpp"

namespace velquarin::util::fs {
namespace {

using testing::FaultFs;
using testing::ScratchDir;

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(WriteFileAtomicTest, CreatesWithExactModeDespiteUmask) {
  ScratchDir scratch;
  OsFileSystem fs;
  const mode_t old_umask = ::umask(0);
  auto written = WriteFileAtomic(fs, "auth", "tokens", 0600);
  ::umask(0077);
  auto wider = WriteFileAtomic(fs, "config", "x", 0644);
  ::umask(old_umask);

  ASSERT_TRUE(written) << written.error().message();
  ASSERT_TRUE(wider) << wider.error().message();
  EXPECT_EQ(ScratchDir::Read("auth"), "tokens");
  EXPECT_EQ(ScratchDir::Perm("auth"), 0600u);
  EXPECT_EQ(ScratchDir::Perm("config"), 0644u);
  EXPECT_FALSE(std::filesystem::exists("auth.tmp"));
}

TEST(WriteFileAtomicTest, ReplacesTheTargetWholeInsteadOfWritingIntoIt) {
  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("auth", "old content that is longer", 0644);
  std::filesystem::create_hard_link("auth", "old-view");
  const ino_t before = Inode("auth");

  ASSERT_TRUE(WriteFileAtomic(fs, "auth", "new", 0600));
  EXPECT_EQ(ScratchDir::Read("auth"), "new");
  EXPECT_EQ(ScratchDir::Perm("auth"), 0600u) << "the old file's mode is not inherited";
  EXPECT_NE(Inode("auth"), before);
  EXPECT_EQ(ScratchDir::Read("old-view"), "old content that is longer") << "the old file was never written to";
}

TEST(WriteFileAtomicTest, StaleOrHostileTemporaryFilesAreNeverWrittenThrough) {
  struct Case {
    std::string name;
    void (*prepare)();
  };
  const Case cases[] = {
      {"stale temporary file with a wide mode", [] { ScratchDir::Write("auth.tmp", "stale stale stale stale", 0666); }},
      {"temporary name links to another file",
       [] {
         ScratchDir::Write("victim", "victim content", 0644);
         std::filesystem::create_symlink("victim", "auth.tmp");
       }},
      {"temporary name is a dangling link", [] { std::filesystem::create_symlink("victim", "auth.tmp"); }},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    OsFileSystem fs;
    c.prepare();

    auto written = WriteFileAtomic(fs, "auth", "fresh", 0600);
    ASSERT_TRUE(written) << c.name << ": " << written.error().message();
    EXPECT_EQ(ScratchDir::Read("auth"), "fresh") << c.name;
    EXPECT_EQ(ScratchDir::Perm("auth"), 0600u) << c.name;
    EXPECT_FALSE(std::filesystem::is_symlink("auth")) << c.name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("auth.tmp"))) << c.name;
    if (std::filesystem::exists("victim")) {
      EXPECT_EQ(ScratchDir::Read("victim"), "victim content") << c.name;
    } else {
      EXPECT_FALSE(std::filesystem::exists("victim")) << c.name << ": nothing created through the link";
    }
  }
}

TEST(WriteFileAtomicTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("elsewhere", "someone else's", 0644);
  std::filesystem::create_symlink("elsewhere", "auth");

  ASSERT_TRUE(WriteFileAtomic(fs, "auth", "tokens", 0600));
  EXPECT_FALSE(std::filesystem::is_symlink("auth"));
  EXPECT_EQ(ScratchDir::Read("auth"), "tokens");
  EXPECT_EQ(ScratchDir::Read("elsewhere"), "someone else's");
}

TEST(WriteFileAtomicTest, AFailedStepLeavesTheTargetAndNoTemporaryFile) {
  const std::string failing_steps[] = {"write", "sync", "close", "rename"};
  for (const std::string& step : failing_steps) {
    ScratchDir scratch;
    FaultFs fs(step);
    ScratchDir::Write("auth", "old", 0600);

    auto written = WriteFileAtomic(fs, "auth", "new content", 0600);
    ASSERT_FALSE(written) << step;
    EXPECT_TRUE(written.error().message().starts_with(step + " auth.tmp")) << written.error().message();
    EXPECT_EQ(ScratchDir::Read("auth"), "old") << step;
    EXPECT_FALSE(std::filesystem::exists("auth.tmp")) << step;
  }
}

TEST(WriteFileAtomicTest, ATemporaryNameThatCannotBeRemovedStopsTheWrite) {
  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("auth", "old");
  ScratchDir::Write("auth.tmp/inside", "x");

  auto written = WriteFileAtomic(fs, "auth", "new", 0600);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(), "remove auth.tmp: directory not empty");
  EXPECT_EQ(ScratchDir::Read("auth"), "old");
}

TEST(WriteFileAtomicTest, PermOrReadsTheExistingMode) {
  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("config", "x", 0640);
  EXPECT_EQ(PermOr(fs, "config", 0600), 0640u);
  EXPECT_EQ(PermOr(fs, "missing", 0600), 0600u);
}

}  // namespace
}  // namespace velquarin::util::fs
