#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/fault_fs.hpp"
#include "support/scratch_dir.hpp"
#include "util/fs/atomic.hpp"
#include "util/fs/os_fs.hpp"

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
  EXPECT_EQ(ScratchDir::Names("."), (std::vector<std::string>{"auth", "config"})) << "no temporary file left";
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

// Symbolic links at the path stay links; the file they end at is replaced
// (not written into), and the temporary file is made beside it, so the
// rename never crosses to another directory.
TEST(WriteFileAtomicTest, LinksStayAndTheFileTheyLeadToIsReplaced) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> links;  // link, its text
    std::string target;                                      // the file finally written
  };
  const Case cases[] = {
      {"relative link in the same directory", {{"auth", "real-auth"}}, "real-auth"},
      {"relative link into another directory", {{"auth", "../vault/auth"}}, "../vault/auth"},
      {"link to a link", {{"auth", "middle"}, {"middle", "../vault/auth"}}, "../vault/auth"},
      {"link whose text is relative to its own directory",
       {{"auth", "../vault/link"}, {"../vault/link", "auth"}},
       "../vault/auth"},
      {"absolute link", {{"auth", "@/vault/auth"}}, "../vault/auth"},
      {"dangling link: its file is created", {{"auth", "../vault/new-auth"}}, "../vault/new-auth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    OsFileSystem fs;
    std::filesystem::create_directories("../vault");
    const bool existed = !c.name.starts_with("dangling");
    if (existed) {
      ScratchDir::Write(c.target, "old", 0640);
      std::filesystem::create_hard_link(c.target, "old-view");
    }
    const ino_t before = Inode(c.target);
    for (const auto& [link, text] : c.links) {
      const std::string resolved = text.starts_with('@') ? scratch.root + text.substr(1) : text;
      std::filesystem::create_symlink(resolved, link);
    }

    auto written = WriteFileAtomic(fs, "auth", "new", PermOr(fs, "auth", 0600));
    ASSERT_TRUE(written) << written.error().message();
    for (const auto& [link, text] : c.links) EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
    EXPECT_EQ(ScratchDir::Read(c.target), "new");
    EXPECT_EQ(ScratchDir::Perm(c.target), existed ? 0640u : 0600u);
    if (existed) {
      EXPECT_NE(Inode(c.target), before);
      EXPECT_EQ(ScratchDir::Read("old-view"), "old");
    }
    const auto vault = ScratchDir::Names("../vault");
    EXPECT_TRUE(std::none_of(vault.begin(), vault.end(), [](const std::string& n) { return n.find(".tmp") != n.npos; }))
        << ::testing::PrintToString(vault);
  }
}

TEST(WriteFileAtomicTest, ALoopOfLinksIsRefused) {
  ScratchDir scratch;
  OsFileSystem fs;
  std::filesystem::create_symlink("b", "auth");
  std::filesystem::create_symlink("auth", "b");
  auto written = WriteFileAtomic(fs, "auth", "new", 0600);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(), "readlink auth: too many levels of symbolic links");
  EXPECT_EQ(ScratchDir::Names("."), (std::vector<std::string>{"auth", "b"}));
}

// A file system on which someone else has already put something at the
// temporary name chosen (a file, a link to a victim, or a dangling link) the
// first `taken` times a name is tried.
class TakenNamesFs : public OsFileSystem {
 public:
  TakenNamesFs(int taken, std::function<void(const std::string&)> plant) : taken_(taken), plant_(std::move(plant)) {}

  core::Result<FilePtr> OpenFile(const std::string& path, int flags, mode_t perm) override {
    if (taken_ > 0) {
      --taken_;
      plant_(path);
      planted.push_back(path);
    }
    return OsFileSystem::OpenFile(path, flags, perm);
  }

  std::vector<std::string> planted;

 private:
  int taken_;
  std::function<void(const std::string&)> plant_;
};

TEST(WriteFileAtomicTest, ATemporaryNameSomeoneElseHoldsIsNeverWrittenThrough) {
  struct Case {
    std::string name;
    std::function<void(const std::string&)> plant;
  };
  const Case cases[] = {
      {"a file with a wide mode", [](const std::string& p) { ScratchDir::Write(p, "someone else's", 0666); }},
      {"a link to another file", [](const std::string& p) { std::filesystem::create_symlink("victim", p); }},
      {"a dangling link", [](const std::string& p) { std::filesystem::create_symlink("nowhere", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    ScratchDir::Write("victim", "victim content", 0644);
    TakenNamesFs fs(2, c.plant);

    auto written = WriteFileAtomic(fs, "auth", "fresh", 0600);
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_EQ(ScratchDir::Read("auth"), "fresh");
    EXPECT_EQ(ScratchDir::Perm("auth"), 0600u);
    EXPECT_EQ(ScratchDir::Read("victim"), "victim content");
    EXPECT_FALSE(std::filesystem::exists("nowhere")) << "nothing created through a link";
    ASSERT_EQ(fs.planted.size(), 2u);
    EXPECT_NE(fs.planted[0], fs.planted[1]) << "each attempt draws a new name";
    for (const std::string& name : fs.planted) {
      EXPECT_TRUE(name.starts_with("auth.tmp-")) << name;
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(name))) << "left to its owner";
    }
  }

  // Names that are always taken end the write instead of trying forever.
  ScratchDir scratch;
  ScratchDir::Write("auth", "old");
  TakenNamesFs fs(1000, [](const std::string& p) { ScratchDir::Write(p, "x"); });
  auto written = WriteFileAtomic(fs, "auth", "new", 0600);
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().message().ends_with(": file exists")) << written.error().message();
  EXPECT_EQ(fs.planted.size(), 100u);
  EXPECT_EQ(ScratchDir::Read("auth"), "old");
}

TEST(WriteFileAtomicTest, AFailedStepLeavesTheTargetAndNoTemporaryFile) {
  const std::string failing_steps[] = {"write", "sync", "close", "rename"};
  for (const std::string& step : failing_steps) {
    ScratchDir scratch;
    FaultFs fs(step);
    ScratchDir::Write("auth", "old", 0600);

    auto written = WriteFileAtomic(fs, "auth", "new content", 0600);
    ASSERT_FALSE(written) << step;
    EXPECT_TRUE(written.error().message().starts_with(step + " auth.tmp-")) << written.error().message();
    EXPECT_EQ(ScratchDir::Read("auth"), "old") << step;
    EXPECT_EQ(ScratchDir::Names("."), std::vector<std::string>{"auth"}) << step;
  }
}

// The lock of a file is held on a file beside it that no write replaces, so
// that a writer waiting for it gets the lock every later writer asks for.
TEST(LockFileTest, OneHolderAtATimeOnALockFileThatOutlivesTheWrites) {
  ScratchDir scratch;
  OsFileSystem fs;
  std::filesystem::create_directories("../vault");
  std::filesystem::create_symlink("../vault/auth", "auth");

  auto held = LockFile(fs, "auth");
  ASSERT_TRUE(held) << held.error().message();
  EXPECT_EQ(ScratchDir::Names("."), std::vector<std::string>{"auth"}) << "the lock is beside the linked file";
  const ino_t lock_file = Inode("../vault/auth.lock");
  ASSERT_NE(lock_file, 0u);

  std::atomic<bool> second_holds = false;
  std::thread second([&] {
    auto mine = LockFile(fs, "auth");
    EXPECT_TRUE(mine) << mine.error().message();
    second_holds = true;
    EXPECT_TRUE(WriteFileAtomic(fs, "auth", "second", 0600));
  });
  ASSERT_TRUE(WriteFileAtomic(fs, "auth", "first", 0600));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(second_holds) << "the lock was taken twice";
  held->reset();
  second.join();
  EXPECT_TRUE(second_holds);
  EXPECT_EQ(ScratchDir::Read("../vault/auth"), "second");
  EXPECT_EQ(Inode("../vault/auth.lock"), lock_file);
}

TEST(LockFileTest, ALinkAtTheLockNameIsNotFollowed) {
  ScratchDir scratch;
  OsFileSystem fs;
  std::filesystem::create_symlink("elsewhere", "auth.lock");
  auto held = LockFile(fs, "auth");
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().message(), "open auth.lock: too many levels of symbolic links");
  EXPECT_FALSE(std::filesystem::exists("elsewhere"));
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
