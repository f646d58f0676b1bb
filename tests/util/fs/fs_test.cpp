#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/os_error.hpp"
#include "support/scratch_dir.hpp"
#include "util/fs/os_fs.hpp"
#include "util/fs/path.hpp"

namespace velquarin::util::fs {
namespace {

using testing::ScratchDir;

template <class T>
core::Status StatusOf(const core::Result<T>& result) {
  if (result) return core::Ok();
  return std::unexpected(result.error());
}

TEST(PathTest, CleansJoinsAndSplitsPathsLexically) {
  struct Case {
    std::string_view in, clean, dir, base;
  };
  const Case cases[] = {
      {"", ".", ".", "."},
      {"a", "a", ".", "a"},
      {"/", "/", "/", "/"},
      {"/b", "/b", "/", "b"},
      {"a/b/", "a/b", "a/b", "b"},
      {"a//b/./c", "a/b/c", "a/b", "c"},
      {"a/../../b", "../b", "a/../..", "b"},
      {"/../x", "/x", "/..", "x"},
      {"./config", "config", ".", "config"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Clean(c.in), c.clean) << c.in;
    EXPECT_EQ(Dir(c.in), Clean(c.dir)) << c.in;
    EXPECT_EQ(Base(c.in), c.base) << c.in;
  }
  EXPECT_EQ(Join({"/home/u/", ".velquarin", "auth"}), "/home/u/.velquarin/auth");
  EXPECT_EQ(Join({"", "a", "", "b"}), "a/b");
  EXPECT_EQ(Join({"", ""}), "");
}

TEST(OsFileSystemTest, ErrorsNameTheOperationAndPath) {
  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("file", "x");
  std::filesystem::create_directory("dir");

  struct Case {
    std::string name;
    core::Status result;
    std::string text;
    bool not_exist;
  };
  const Case cases[] = {
      {"open missing", StatusOf(fs.Open("missing")), "open missing: no such file or directory", true},
      {"read directory", StatusOf(fs.ReadFile("dir")), "read dir: is a directory", false},
      {"stat below a file", StatusOf(fs.Stat("file/x")), "stat file/x: not a directory", false},
      {"mkdir over a file", fs.MkdirAll("file", 0700), "mkdir file: not a directory", false},
      {"rename missing", fs.Rename("missing", "other"), "rename missing other: no such file or directory", true},
      {"remove missing", fs.Remove("missing"), "remove missing: no such file or directory", true},
      {"remove non-empty dir", (ScratchDir::Write("full/x", ""), fs.Remove("full")), "remove full: directory not empty",
       false},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(c.result.error().message(), c.text) << c.name;
    EXPECT_EQ(core::IsNotExist(c.result.error()), c.not_exist) << c.name;
  }
}

TEST(OsFileSystemTest, ExistsTellsMissingFromFailure) {
  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("file", "x");
  std::filesystem::create_symlink("file", "link");
  std::filesystem::create_symlink("nowhere", "dangling");

  EXPECT_EQ(fs.Exists("file"), true);
  EXPECT_EQ(fs.Exists("link"), true);
  EXPECT_EQ(fs.Exists("missing"), false);
  EXPECT_EQ(fs.Exists("dangling"), false);
  auto below_file = fs.Exists("file/x");
  ASSERT_FALSE(below_file);
  EXPECT_EQ(below_file.error().message(), "stat file/x: not a directory");
}

TEST(OsFileSystemTest, StatFollowsLinks) {
  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("file", "12345", 0640);
  std::filesystem::create_directory("dir");
  std::filesystem::create_symlink("file", "link");

  auto file = fs.Stat("link");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->IsRegular());
  EXPECT_EQ(file->Size, 5);
  EXPECT_EQ(file->Perm(), 0640u);
  EXPECT_EQ(file->Name, "link");
  auto dir = fs.Stat("dir");
  ASSERT_TRUE(dir);
  EXPECT_TRUE(dir->IsDir());
  EXPECT_FALSE(dir->IsRegular());
}

TEST(OsFileSystemTest, MkdirAllCreatesParentsAndKeepsExistingModes) {
  ScratchDir scratch;
  OsFileSystem fs;
  std::filesystem::create_directory("kept");
  ::chmod("kept", 0755);

  ASSERT_TRUE(fs.MkdirAll("kept/a/b", 0700));
  EXPECT_EQ(ScratchDir::Perm("kept"), 0755u);
  EXPECT_EQ(ScratchDir::Perm("kept/a"), 0700u);
  EXPECT_EQ(ScratchDir::Perm("kept/a/b"), 0700u);
  EXPECT_TRUE(fs.MkdirAll("kept/a/b/", 0700)) << "an existing directory is no error";
}

TEST(OsFileSystemTest, WholeFilesReadBackAndARewriteTruncatesKeepingTheMode) {
  ScratchDir scratch;
  OsFileSystem fs;
  const std::string big(100000, 'z');

  ASSERT_TRUE(fs.WriteFile("f", big, 0600));
  EXPECT_EQ(ScratchDir::Perm("f"), 0600u);
  EXPECT_EQ(fs.ReadFile("f"), big);
  ASSERT_TRUE(fs.WriteFile("f", "short", 0644));
  EXPECT_EQ(fs.ReadFile("f"), "short") << "an existing file is truncated";
  EXPECT_EQ(ScratchDir::Perm("f"), 0600u) << "an existing file keeps its mode";
}

TEST(OsFileSystemTest, OpenFileHonoursFlags) {
  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("victim", "secret");
  std::filesystem::create_symlink("victim", "link");

  auto through_link = fs.OpenFile("link", O_WRONLY | O_NOFOLLOW, 0);
  ASSERT_FALSE(through_link);
  EXPECT_EQ(through_link.error().message(), "open link: too many levels of symbolic links");
  auto exclusive = fs.OpenFile("victim", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_FALSE(exclusive);
  EXPECT_EQ(exclusive.error().message(), "open victim: file exists");

  auto file = fs.OpenFile("new", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_TRUE(file);
  ASSERT_TRUE((*file)->Write("abc"));
  ASSERT_TRUE((*file)->Close());
  auto again = (*file)->Close();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "close new: bad file descriptor");
  EXPECT_EQ(ScratchDir::Read("new"), "abc");
}

}  // namespace
}  // namespace velquarin::util::fs
