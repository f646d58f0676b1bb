/*
 * Tests the lexical path helpers, the operating-system file system and ReadAll over files and
 * streams. Errors must carry the operation and path and keep their not-exist classification,
 * Exists must tell absence from a failing lookup, and rewrites must truncate while keeping the
 * existing mode. ReadAll is driven by an in-memory File that hands out bounded pieces, by real
 * descriptors (a device without end, a pipe fed from a thread), and by streams, including std::cin
 * with descriptor 0 swapped out. Tests holding a ScratchDir run with the working directory inside
 * it, so relative names such as "file" land there.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <thread>

#include <gtest/gtest.h>

#include "core/os_error.hpp"
#include "support/device_nodes.hpp"
#include "support/scratch_dir.hpp"
#include "util/fs/os_fs.hpp"
#include "util/fs/path.hpp"

namespace velquarin::util::fs {
namespace {

using testing::ScratchDir;

// Reduces a Result of any value type to a Status that keeps only the error. This lets the results
// of Open, ReadFile and Stat sit in one table beside the plain Statuses of MkdirAll, Rename and
// Remove.
template <class T>
core::Status StatusOf(const core::Result<T>& result) {
  // A successful result drops its value here, since the table only asks whether the call failed
  // and why.
  if (result) return core::Ok();
  return std::unexpected(result.error());
}

// Dir is compared against Clean of the expected column, so that column need not be clean itself:
// for "a/../../b" it reads "a/../..", which cleans to "..".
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
  // A trailing separator on one part is not doubled when the next is joined.
  EXPECT_EQ(Join({"/home/u/", ".velquarin", "auth"}), "/home/u/.velquarin/auth");
  // Empty parts are skipped, and joining only empty parts gives "" rather than the "." that Clean
  // gives for an empty path.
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
  // Each call runs while the table is built, in order. The last entry uses the comma operator to
  // create full/x just before Remove runs.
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

  // Exists follows links: a link to a file counts as present, while a dangling link counts as
  // missing rather than as a failure.
  EXPECT_EQ(fs.Exists("file"), true);
  EXPECT_EQ(fs.Exists("link"), true);
  EXPECT_EQ(fs.Exists("missing"), false);
  EXPECT_EQ(fs.Exists("dangling"), false);
  // A lookup below a regular file fails with "not a directory" and comes back as an error, not as
  // false.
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
  // Name is the path as given, not the name of the link's target.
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

  // Only the missing directories get 0700; "kept" keeps the 0755 it already had.
  ASSERT_TRUE(fs.MkdirAll("kept/a/b", 0700));
  EXPECT_EQ(ScratchDir::Perm("kept"), 0755u);
  EXPECT_EQ(ScratchDir::Perm("kept/a"), 0700u);
  EXPECT_EQ(ScratchDir::Perm("kept/a/b"), 0700u);
  // A trailing separator and a directory that already exists both succeed.
  EXPECT_TRUE(fs.MkdirAll("kept/a/b/", 0700)) << "an existing directory is no error";
}

TEST(OsFileSystemTest, WholeFilesReadBackAndARewriteTruncatesKeepingTheMode) {
  ScratchDir scratch;
  OsFileSystem fs;
  const std::string big(100000, 'z');

  ASSERT_TRUE(fs.WriteFile("f", big, 0600));
  EXPECT_EQ(ScratchDir::Perm("f"), 0600u);
  EXPECT_EQ(fs.ReadFile("f"), big);
  // The mode argument applies only when the file is created: the rewrite with 0644 leaves the 0600
  // in place.
  ASSERT_TRUE(fs.WriteFile("f", "short", 0644));
  EXPECT_EQ(fs.ReadFile("f"), "short") << "an existing file is truncated";
  EXPECT_EQ(ScratchDir::Perm("f"), 0600u) << "an existing file keeps its mode";
}

TEST(OsFileSystemTest, OpenFileHonoursFlags) {
  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("victim", "secret");
  std::filesystem::create_symlink("victim", "link");

  // O_NOFOLLOW on a link fails with ELOOP, and O_EXCL on an existing file fails with EEXIST; both
  // messages name the path.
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
  // A second Close fails with EBADF naming the file, so Close gives up the descriptor on its first
  // call.
  auto again = (*file)->Close();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "close new: bad file descriptor");
  EXPECT_EQ(ScratchDir::Read("new"), "abc");
}

// A file of `size` bytes (nullopt: without end) handed out at most `piece`
// bytes a read, failing with EIO at `fail_at` bytes when set.
class PieceFile : public File {
 public:
  // With size nullopt, Read never returns 0, so a reader only stops through its own limit or
  // through fail_at.
  PieceFile(std::optional<std::size_t> size, std::size_t piece, std::optional<std::size_t> fail_at = std::nullopt)
      : size_(size), piece_(piece), fail_at_(fail_at) {}
  [[nodiscard]] const std::string& Name() const override { return name_; }
  // The fail_at check comes before any bytes are handed out. With piece 4 and fail_at 8, two reads
  // of 4 succeed and the third fails with EIO.
  core::Result<std::size_t> Read(std::span<char> buffer) override {
    if (fail_at_ && read_ >= *fail_at_) return std::unexpected(core::MakePathError("read", name_, EIO));
    // A read gives the smallest of the buffer size, the piece and what remains of size; once size
    // is reached it returns 0, the end of the file.
    std::size_t n = std::min(buffer.size(), piece_);
    if (size_) n = std::min(n, *size_ - read_);
    std::fill_n(buffer.data(), n, 'x');
    read_ += n;
    return n;
  }
  // Writes and Chmod fail, while Sync, both locks and Close succeed without doing anything.
  core::Status Write(std::string_view) override { return core::Fail("read only"); }
  core::Status Chmod(mode_t) override { return core::Fail("read only"); }
  core::Status Sync() override { return core::Ok(); }
  core::Status Lock() override { return core::Ok(); }
  core::Result<bool> TryLock() override { return true; }
  core::Status Close() override { return core::Ok(); }

 private:
  std::string name_ = "piece";
  std::optional<std::size_t> size_;
  std::size_t piece_;
  std::optional<std::size_t> fail_at_;
  // Bytes handed out so far; this drives both the end of the file and the failure point.
  std::size_t read_ = 0;
};

TEST(ReadAllTest, ReadsUpToTheLimitAndRefusesMore) {
  struct Case {
    std::string name;
    std::optional<std::size_t> size;
    std::size_t piece, limit;
    std::string error;  // "" when the whole file is read
  };
  const Case cases[] = {
      {"under the limit", 9, 4, 10, ""},
      {"at the limit", 10, 4, 10, ""},
      {"one byte over", 11, 4, 10, "read piece: file too large (more than 10 bytes)"},
      {"one byte over in one piece", 11, 100, 10, "read piece: file too large (more than 10 bytes)"},
      {"empty with no room", 0, 4, 0, ""},
      {"without end", std::nullopt, 65536, std::size_t{1} << 20, "read piece: file too large (more than 1 MiB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PieceFile file(c.size, c.piece);
    const auto read = ReadAll(file, c.limit);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.error().message();
      EXPECT_EQ(*read, std::string(*c.size, 'x'));
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message(), c.error);
      // Every refusal over the limit carries EFBIG, whatever the message says.
      EXPECT_EQ(core::ErrnoOf(read.error()), EFBIG);
    }
  }

  // With the default limit, the EIO error at 8 bytes is passed on as it stands rather than turned
  // into a size error.
  PieceFile failing(std::nullopt, 4, 8);
  const auto failed = ReadAll(failing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "read piece: input/output error");
}

// Files of the system: a device without end meets the default limit; a pipe
// (what process substitution hands over) is read to its end.
TEST(ReadAllTest, AnEndlessDeviceIsRefusedAndAPipeIsReadToItsEnd) {
  const auto& nodes = testing::PrivateDeviceNodes();
  // The test is skipped with the helper's reason when no private device nodes are available.
  if (!nodes) GTEST_SKIP() << nodes.error();
  OsFileSystem fs;
  const auto zero = fs.ReadFile(nodes->zero);
  ASSERT_FALSE(zero);
  // The default limit for ReadFile shows as 64 MiB.
  EXPECT_EQ(zero.error().message(), "read " + nodes->zero + ": file too large (more than 64 MiB)");

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Because the content is larger than the pipe holds, the writer blocks until the reader drains
  // it; that is why it writes from its own thread.
  const std::string content(300000, 'p');  // more than a pipe holds at once
  std::thread writer([&] {
    for (std::size_t at = 0; at < content.size();) {
      const ssize_t n = ::write(ends[1], content.data() + at, content.size() - at);
      // A failing or empty write ends the loop, so the thread always reaches the close.
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(ends[1]);
  });
  // Closing the write end is what gives the reader its end of file. The pipe is reached through
  // its /dev/fd name, and the writer is joined only after the read.
  const auto piped = fs.ReadFile("/dev/fd/" + std::to_string(ends[0]));
  writer.join();
  ::close(ends[0]);
  ASSERT_TRUE(piped) << piped.error().message();
  EXPECT_EQ(*piped, content);
}

// A stream buffer whose reads fail, as an istream sees a failing source.
class FailingBuf : public std::streambuf {
 protected:
  // Throws from underflow; ReadAll must report this as an input/output error rather than let it
  // escape.
  int_type underflow() override { throw std::ios_base::failure("broken"); }
};

TEST(ReadAllStreamTest, ReadsAStreamWholeWithinTheLimit) {
  std::istringstream text("line\nnext\n");
  EXPECT_EQ(ReadAll(text), "line\nnext\n");

  std::istringstream big("12345");
  const auto over = ReadAll(big, 4);
  ASSERT_FALSE(over);
  // ReadAll of a stream names /dev/stdin in its errors, even for a string stream.
  EXPECT_EQ(over.error().message(), "read /dev/stdin: file too large (more than 4 bytes)");

  FailingBuf buffer;
  std::istream failing(&buffer);
  const auto failed = ReadAll(failing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "read /dev/stdin: input/output error");
}

// The process's standard input, read through std::cin, reports the system's
// reason for a failed read. Descriptor 0 is replaced for each case.
TEST(ReadAllStreamTest, StandardInputReportsTheSystemsReason) {
  ScratchDir scratch;
  ScratchDir::Write("input", "select 1\n");
  std::filesystem::create_directory("dir");
  // Descriptor 0 is saved here so that it can be restored after each case replaces or closes it.
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  struct Case {
    std::string name;
    const char* path;  // nullptr: descriptor 0 closed
    std::string text, error;
  };
  const Case cases[] = {
      {"file", "input", "select 1\n", ""},
      {"directory", "dir", "", "read /dev/stdin: is a directory"},
      {"closed", nullptr, "", "read /dev/stdin: bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path != nullptr) {
      const int fd = ::open(c.path, O_RDONLY);
      ASSERT_GE(fd, 0);
      ::dup2(fd, STDIN_FILENO);
      ::close(fd);
    } else {
      ::close(STDIN_FILENO);
    }
    // Clears the C stdin end-of-file and error flags before the read and again after the restore,
    // so that one case's end or failure does not carry into the next.
    std::clearerr(stdin);
    // Reading a directory fails with EISDIR, and reading a closed descriptor 0 fails with EBADF;
    // both are reported under /dev/stdin.
    const auto read = ReadAll(std::cin);
    ::dup2(saved, STDIN_FILENO);
    std::clearerr(stdin);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.error().message();
      EXPECT_EQ(*read, c.text);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message(), c.error);
    }
  }
  ::close(saved);
}

}  // namespace
}  // namespace velquarin::util::fs
