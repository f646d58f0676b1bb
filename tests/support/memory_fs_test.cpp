/*
 * Checks MemoryFs, an in-memory FileSystem, against the operating system's own. Each case in the
 * first test runs the same steps twice. The first run uses OsFileSystem in a fresh scratch
 * directory. The second uses a MemoryFs seeded with the same tree and directory modes. The joined
 * text of the two runs must match. The second test checks the lists MemoryFs keeps of reads,
 * created directories, created and written files, renames, directory syncs and removals, and what
 * it holds after an atomic write. Outcome and Shown turn every result into text, so values and
 * error messages compare as plain strings.
 */
#include "support/memory_fs.hpp"

#include <fcntl.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/scratch_dir.hpp"
#include "util/fs/atomic.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::testing {
namespace {

using util::fs::FileSystem;

// What an operation gave: its value or its error's text.
template <class T>
std::string Outcome(const core::Result<T>& result, const std::function<std::string(const T&)>& show) {
  // A failure becomes "error: " plus its message, so the operating system's error text and
  // MemoryFs's must agree word for word.
  return result ? show(*result) : "error: " + result.error().message();
}
// Status overload: success shows as "ok", failure as for a Result.
std::string Outcome(const core::Status& status) { return status ? "ok" : "error: " + status.error().message(); }

std::string Shown(const util::fs::FileInfo& info) {
  // Worked: a regular file named "file" with mode 0640 shows as "file file 640". The mode is
  // printed in octal with no leading zero, and anything neither directory nor regular file shows
  // as "other".
  return fmt::format("{} {} {:o}", info.Name, info.IsDir() ? "dir" : info.IsRegular() ? "file" : "other", info.Perm());
}

// The same steps on the operating system's files and in memory, below the
// same absolute directory, must give the same values and the same error texts.
TEST(MemoryFsTest, AnswersAsTheOperatingSystemDoes) {
  // Steps take the root so both runs use the same absolute paths. They return one string joined
  // with "; ", so a single EXPECT_EQ compares every step of a case.
  struct Case {
    std::string name;
    std::function<std::string(FileSystem&, const std::string& root)> steps;
  };
  const auto read = [](FileSystem& fs, const std::string& path) {
    return Outcome<std::string>(fs.ReadFile(path), [](const std::string& s) { return "read " + s; });
  };
  const auto stat = [](FileSystem& fs, const std::string& path) {
    return Outcome<util::fs::FileInfo>(fs.Stat(path), Shown);
  };
  const Case cases[] = {
      {"a file is read", [&](FileSystem& fs, const std::string& r) { return read(fs, r + "/dir/file"); }},
      {"a missing file", [&](FileSystem& fs, const std::string& r) { return read(fs, r + "/dir/none"); }},
      {"a directory opens but does not read",
       [&](FileSystem& fs, const std::string& r) { return read(fs, r + "/dir"); }},
      {"a file is no directory", [&](FileSystem& fs, const std::string& r) { return read(fs, r + "/dir/file/x"); }},
      {"an empty name", [&](FileSystem& fs, const std::string&) { return read(fs, ""); }},
      {"stat of a file, a directory, a missing name and a path through a file",
       [&](FileSystem& fs, const std::string& r) {
         // Four stats in one case: a file, a directory, a missing name, and a path whose parent is
         // a regular file. The last two compare the error texts of two different kinds of failure.
         return stat(fs, r + "/dir/file") + "; " + stat(fs, r + "/dir") + "; " + stat(fs, r + "/none") + "; " +
                stat(fs, r + "/dir/file/x");
       }},
      {"a new file takes its mode and content",
       [&](FileSystem& fs, const std::string& r) {
         // A new file should come out with the given 0600 and content "abc", as the stat that
         // follows shows.
         return Outcome(fs.WriteFile(r + "/dir/new", "abc", 0600)) + "; " + read(fs, r + "/dir/new") + "; " +
                stat(fs, r + "/dir/new");
       }},
      {"writing an existing file truncates it and keeps its mode",
       [&](FileSystem& fs, const std::string& r) {
         // The file already exists with 0640. The stat shows whether the 0600 passed here was
         // applied, and it must match what the operating system did.
         return Outcome(fs.WriteFile(r + "/dir/file", "x", 0600)) + "; " + read(fs, r + "/dir/file") + "; " +
                stat(fs, r + "/dir/file");
       }},
      {"appending",
       [&](FileSystem& fs, const std::string& r) {
         // Mode 0 is enough because the file exists and O_CREAT is not set.
         auto file = fs.OpenFile(r + "/dir/file", O_WRONLY | O_APPEND, 0);
         // An open failure is turned into a Status, so the case still yields text to compare.
         if (!file) return Outcome(core::Status(std::unexpected(file.error())));
         // Close is called twice, so MemoryFs must answer a second close the same way the
         // operating system does.
         return Outcome((*file)->Write("+more")) + "; " + Outcome((*file)->Close()) + "; " + Outcome((*file)->Close()) +
                "; " + read(fs, r + "/dir/file");
       }},
      {"a new file in a missing directory",
       [&](FileSystem& fs, const std::string& r) { return Outcome(fs.WriteFile(r + "/none/new", "x", 0600)); }},
      {"an exclusive create of an existing file",
       [&](FileSystem& fs, const std::string& r) {
         // O_EXCL on a name that already exists; only the error text is compared.
         auto file = fs.OpenFile(r + "/dir/file", O_WRONLY | O_CREAT | O_EXCL, 0600);
         return file ? std::string("opened") : file.error().message();
       }},
      {"opening a directory for writing",
       [&](FileSystem& fs, const std::string& r) {
         auto file = fs.OpenFile(r + "/dir", O_WRONLY, 0);
         return file ? std::string("opened") : file.error().message();
       }},
      {"directories made with their parents, existing ones kept",
       [&](FileSystem& fs, const std::string& r) {
         // The second MkdirAll targets an existing directory, and the last stat checks that its
         // mode is as before.
         return Outcome(fs.MkdirAll(r + "/dir/a/b", 0700)) + "; " + stat(fs, r + "/dir/a") + "; " +
                stat(fs, r + "/dir/a/b") + "; " + Outcome(fs.MkdirAll(r + "/dir", 0700)) + "; " + stat(fs, r + "/dir");
       }},
      {"a directory where a file is, and below it",
       [&](FileSystem& fs, const std::string& r) {
         // The first call names an existing regular file, the second a path through it.
         return Outcome(fs.MkdirAll(r + "/dir/file", 0700)) + "; " + Outcome(fs.MkdirAll(r + "/dir/file/sub", 0700));
       }},
      {"a rename replaces the target",
       [&](FileSystem& fs, const std::string& r) {
         // The second read checks that the source name is gone after the rename.
         return Outcome(fs.WriteFile(r + "/dir/other", "other", 0600)) + "; " +
                Outcome(fs.Rename(r + "/dir/other", r + "/dir/file")) + "; " + read(fs, r + "/dir/file") + "; " +
                read(fs, r + "/dir/other");
       }},
      {"renames that cannot be",
       [&](FileSystem& fs, const std::string& r) {
         // Four failing renames in turn: a missing source, a target in a missing directory, a file
         // onto the non-empty "/dir", and a file onto a newly made empty directory.
         return Outcome(fs.Rename(r + "/dir/none", r + "/dir/x")) + "; " +
                Outcome(fs.Rename(r + "/dir/file", r + "/none/x")) + "; " +
                Outcome(fs.Rename(r + "/dir/file", r + "/dir")) + "; " + Outcome(fs.MkdirAll(r + "/empty", 0700)) +
                "; " + Outcome(fs.Rename(r + "/dir/file", r + "/empty"));
       }},
      {"removing a file, a missing name and a directory that holds one",
       [&](FileSystem& fs, const std::string& r) {
         // The second Remove targets a name already removed. "/full" still holds "x", so the last
         // call targets a non-empty directory.
         return Outcome(fs.Remove(r + "/dir/file")) + "; " + read(fs, r + "/dir/file") + "; " +
                Outcome(fs.Remove(r + "/dir/file")) + "; " + Outcome(fs.Remove(r + "/full"));
       }},
      {"no file is a link",
       [&](FileSystem& fs, const std::string& r) {
         const auto show = [](const std::string& target) { return "link to " + target; };
         // A regular file and a missing name, so both calls end in errors whose texts are
         // compared.
         return Outcome<std::string>(fs.ReadLink(r + "/dir/file"), show) + "; " +
                Outcome<std::string>(fs.ReadLink(r + "/none"), show);
       }},
      {"a file replaced whole, with its lock beside it",
       [&](FileSystem& fs, const std::string& r) {
         // Takes the lock before the atomic write. The last stat checks the lock file created
         // beside the target as "file.lock".
         auto lock = util::fs::LockFile(fs, r + "/dir/file", nullptr);
         return Outcome(lock ? core::Ok() : core::Status(std::unexpected(lock.error()))) + "; " +
                Outcome(util::fs::WriteFileAtomic(fs, r + "/dir/file", "whole", 0600)) + "; " +
                read(fs, r + "/dir/file") + "; " + stat(fs, r + "/dir/file") + "; " + stat(fs, r + "/dir/file.lock");
       }},
  };
  // Each case gets its own scratch directory and filesystems, so no case sees another's changes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir scratch;
    TempDir::Write(scratch.root + "/dir/file", "content", 0640);
    // "/full" exists only so that it is a non-empty directory for the removal case.
    TempDir::Write(scratch.root + "/full/x", "", 0640);
    util::fs::OsFileSystem os;
    // The operating system's answer is computed first; the in-memory run must reproduce it.
    const std::string want = c.steps(os, scratch.root);

    // The root itself is made too (the "" suffix), with whatever mode the scratch directory really
    // has, so stats of the directories agree.
    MemoryFs memory;
    // The directories with the modes the operating system gave them.
    for (const std::string dir : {"", "/dir", "/full"})
      memory.MakeDir(scratch.root + dir, TempDir::Perm(scratch.root + dir));
    // Same content and mode as the file written on disk.
    memory.Write(scratch.root + "/dir/file", "content", 0640);
    memory.Write(scratch.root + "/full/x", "", 0640);
    EXPECT_EQ(c.steps(memory, scratch.root), want);
  }
}

// Checks the per-operation lists MemoryFs records and the state it holds after a mix of reads,
// directory creation, an atomic write and an overwrite.
TEST(MemoryFsTest, RecordsWhatWasDone) {
  MemoryFs fs;
  fs.Write("config", "a: 1\n");
  ASSERT_TRUE(fs.ReadFile("config"));
  // The three missing levels must each be recorded, parents first.
  ASSERT_TRUE(fs.MkdirAll("/home/ada/.velquarin", 0700));
  // The atomic write goes through one temporary file, which is then renamed and its directory
  // synced.
  ASSERT_TRUE(util::fs::WriteFileAtomic(fs, "/home/ada/.velquarin/auth", "tokens", 0600));
  // Overwriting an existing file is recorded as a write but not as a creation.
  ASSERT_TRUE(fs.WriteFile("config", "a: 2\n", 0644));

  EXPECT_EQ(fs.files_read, std::vector<std::string>{"config"});
  EXPECT_EQ(fs.dirs_made, (std::vector<std::string>{"/home", "/home/ada", "/home/ada/.velquarin"}));
  ASSERT_EQ(fs.files_created.size(), 1u);
  const std::string temporary = fs.files_created[0];
  // The temporary name carries a varying part that is masked before comparing.
  EXPECT_EQ(TempDir::MaskTemporaryNames(temporary), "/home/ada/.velquarin/auth.tmp-*");
  // Order follows the calls: the temporary file first, then "config".
  EXPECT_EQ(fs.files_written, (std::vector<std::string>{temporary, "config"}));
  // A rename is recorded as one string, "from -> to".
  EXPECT_EQ(fs.renames, std::vector<std::string>{temporary + " -> /home/ada/.velquarin/auth"});
  EXPECT_EQ(fs.dirs_synced, std::vector<std::string>{"/home/ada/.velquarin"});
  // The temporary file went away by rename, so nothing counts as removed.
  EXPECT_TRUE(fs.files_removed.empty());

  EXPECT_EQ(fs.Read("/home/ada/.velquarin/auth"), "tokens");
  EXPECT_EQ(fs.Perm("/home/ada/.velquarin/auth"), 0600u);
  EXPECT_EQ(fs.Perm("/home/ada/.velquarin"), 0700u);
  EXPECT_EQ(fs.Names("/home/ada/.velquarin"), std::vector<std::string>{"auth"});
  EXPECT_EQ(fs.Read("config"), "a: 2\n");
  // Names are exact paths: "auth" alone does not find the file stored under its absolute path.
  EXPECT_FALSE(fs.Has("auth"));
}

}  // namespace
}  // namespace velquarin::testing
