#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/stop_signals.hpp"
#include "support/fault_fs.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_signals.hpp"
#include "util/fs/atomic.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::util::fs {
namespace {

using testing::CountedStops;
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

  auto held = LockFile(fs, "auth", nullptr);
  ASSERT_TRUE(held) << held.error().message();
  EXPECT_EQ(ScratchDir::Names("."), std::vector<std::string>{"auth"}) << "the lock is beside the linked file";
  const ino_t lock_file = Inode("../vault/auth.lock");
  ASSERT_NE(lock_file, 0u);

  std::atomic<bool> second_holds = false;
  std::thread second([&] {
    auto mine = LockFile(fs, "auth", nullptr);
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
  auto held = LockFile(fs, "auth", nullptr);
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().message(), "open auth.lock: too many levels of symbolic links");
  EXPECT_FALSE(std::filesystem::exists("elsewhere"));
}

std::string ReadFd(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// A device, a named pipe, or one of the process's descriptors by its link
// (whatever it leads to, a regular file included) is written into as it is:
// it stays what it was, no temporary file or lock file is put beside it, and
// what is written arrives.
TEST(WriteFileAtomicTest, WhatIsNoRegularFileIsWrittenAsItIs) {
  struct Case {
    std::string name;
    // Makes "out" (and what it needs) and returns how to read what arrived,
    // called once the write is done.
    std::function<std::function<std::string()>()> make;
    std::vector<std::string> names;  // the directory afterwards
  };
  const Case cases[] = {
      {"a named pipe with a reader",
       [] {
         EXPECT_EQ(::mkfifo("out", 0600), 0);
         const int fd = ::open("out", O_RDONLY | O_NONBLOCK);
         return [fd] {
           ::fcntl(fd, F_SETFL, 0);
           const std::string text = ReadFd(fd);
           ::close(fd);
           return text;
         };
       },
       {"out"}},
      {"a link to a pipe's descriptor",
       [] {
         int ends[2];
         EXPECT_EQ(::pipe(ends), 0);
         std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), "out");
         return [ends] {
           ::close(ends[1]);
           const std::string text = ReadFd(ends[0]);
           ::close(ends[0]);
           return text;
         };
       },
       {"out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    OsFileSystem fs;
    const auto arrived = c.make();
    const auto before = ScratchDir::Identity("out");

    auto lock = LockFile(fs, "out", nullptr);
    ASSERT_TRUE(lock) << lock.error().message();
    EXPECT_EQ(*lock, nullptr);
    auto written = WriteFileAtomic(fs, "out", "new", PermOr(fs, "out", 0600));
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_EQ(ScratchDir::Identity("out"), before) << "replaced";
    EXPECT_EQ(arrived(), "new");
    EXPECT_EQ(ScratchDir::Names("."), c.names);
  }

  // A device node of the test's own, like the null device: as root, a
  // replacement would put a regular file in its place.
  ScratchDir scratch;
  OsFileSystem fs;
  if (::mknod("null", S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod: " << std::strerror(errno);
  const auto before = ScratchDir::Identity("null");
  ASSERT_TRUE(WriteFileAtomic(fs, "null", "new", PermOr(fs, "null", 0600)));
  EXPECT_EQ(ScratchDir::Identity("null"), before);
  EXPECT_EQ(ScratchDir::Names("."), std::vector<std::string>{"null"});
}

// A descriptor the process holds, named by any of its paths, is written
// through where it stands, as the process's own output: nothing is emptied,
// the writes follow what went before and what comes after follows them, and
// the descriptor stays open. A path to a descriptor that is not open is a
// path like any other.
TEST(WriteFileAtomicTest, ADescriptorTheProcessHoldsIsWrittenThroughWhereItStands) {
  for (const int flags : {O_WRONLY | O_TRUNC, O_WRONLY | O_APPEND, O_RDWR}) {
    const bool append = (flags & O_APPEND) != 0;
    const std::string name = append ? "appending" : (flags & O_TRUNC) != 0 ? "truncated" : "read and written";
    ScratchDir scratch;
    OsFileSystem fs;
    ScratchDir::Write("real", "earlier\n", 0640);
    const int fd = ::open("real", flags);
    ASSERT_GE(fd, 0);
    const std::string number = std::to_string(fd);
    std::filesystem::create_symlink("/dev/fd/" + number, "link");
    for (const std::string& path : {"/proc/self/fd/" + number, "/dev/fd/" + number,
                                    "/proc/" + std::to_string(::getpid()) + "/fd/" + number, std::string("link")}) {
      SCOPED_TRACE(name + ", " + path);
      ASSERT_EQ(::ftruncate(fd, 0), 0);
      ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
      ASSERT_EQ(::write(fd, "before\n", 7), 7);
      auto lock = LockFile(fs, path, nullptr);
      ASSERT_TRUE(lock) << lock.error().message();
      EXPECT_EQ(*lock, nullptr);
      auto written = WriteFileAtomic(fs, path, "new\n", PermOr(fs, path, 0600));
      ASSERT_TRUE(written) << written.error().message();
      ASSERT_EQ(::write(fd, "after\n", 6), 6) << "the descriptor was closed";
      EXPECT_EQ(ScratchDir::Read("real"), "before\nnew\nafter\n");
      EXPECT_EQ(ScratchDir::Perm("real"), 0640u);
      EXPECT_EQ(ScratchDir::Names("."), (std::vector<std::string>{"link", "real"}));
    }
    ::close(fd);
  }

  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("real", "earlier\n", 0640);
  const int readOnly = ::open("real", O_RDONLY);
  ASSERT_GE(readOnly, 0);
  const std::string readPath = "/proc/self/fd/" + std::to_string(readOnly);
  auto unwritable = WriteFileAtomic(fs, readPath, "new\n", 0600);
  ::close(readOnly);
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().message(), "open " + readPath + ": bad file descriptor");
  EXPECT_EQ(ScratchDir::Read("real"), "earlier\n");

  // A number no descriptor has: the path is replaced as any other, by a
  // temporary file beside it, which cannot be made there.
  const std::string closed = "/dev/fd/" + std::to_string(readOnly);
  auto unopened = WriteFileAtomic(fs, closed, "new\n", 0600);
  ASSERT_FALSE(unopened);
  EXPECT_EQ(ScratchDir::MaskTemporaryNames(unopened.error().message()),
            "open " + closed + ".tmp-*: no such file or directory");
}

// A socket cannot be opened for writing, and a directory cannot be replaced
// by a file: both stay as they are, with the system's reason as the error.
TEST(WriteFileAtomicTest, ASocketOrADirectoryIsAnError) {
  ScratchDir scratch;
  OsFileSystem fs;
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = scratch.work + "/sock";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::filesystem::create_directory("dir");

  auto toSocket = WriteFileAtomic(fs, "sock", "new", 0600);
  ::close(listening);
  ASSERT_FALSE(toSocket);
  EXPECT_EQ(toSocket.error().message(), "open sock: no such device or address");
  EXPECT_TRUE(std::filesystem::is_socket("sock"));

  auto toDir = WriteFileAtomic(fs, "dir", "new", 0600);
  ASSERT_FALSE(toDir);
  EXPECT_EQ(ScratchDir::MaskTemporaryNames(toDir.error().message()), "rename dir.tmp-* dir: is a directory");
  EXPECT_EQ(ScratchDir::Names("."), (std::vector<std::string>{"dir", "sock"}));
}

// The operating system's file system, recording the steps that make a new
// file take the place of the old one, each with how many stop signals had
// been delivered by then.
class StepsFs : public FaultFs {
 public:
  explicit StepsFs(std::string failing = "") : FaultFs(std::move(failing)) {}

  core::Status Rename(const std::string& from, const std::string& to) override {
    steps.push_back(ScratchDir::MaskTemporaryNames("rename " + from + " " + to) + Delivered());
    return FaultFs::Rename(from, to);
  }
  core::Status SyncDir(const std::string& path) override {
    steps.push_back("sync " + path + Delivered());
    return FaultFs::SyncDir(path);
  }

  std::vector<std::string> steps;

 private:
  static std::string Delivered() { return ", " + std::to_string(CountedStops::Delivered()) + " delivered"; }
};

// A stop signal that arrives once the temporary file exists takes effect only
// after the rename and the sync of the directory that makes it last; after a
// failed step, once the temporary file is gone.
TEST(WriteFileAtomicTest, AStopSignalWaitsForTheRenameAndTheDirectorysSync) {
  for (const int signal : CountedStops::kSignals) {
    SCOPED_TRACE(signal);
    ScratchDir scratch;
    CountedStops stops;
    StepsFs fs;
    ScratchDir::Write("auth", "old", 0600);
    auto file = AtomicFile::Create(fs, "auth", 0600);
    ASSERT_TRUE(file) << file.error().message();
    ::raise(signal);
    ASSERT_TRUE(file->Write("new"));
    ASSERT_TRUE(file->Commit());
    EXPECT_EQ(fs.steps, (std::vector<std::string>{"rename auth.tmp-* auth, 0 delivered", "sync ., 0 delivered"}));
    EXPECT_EQ(CountedStops::Delivered(), 1);
    EXPECT_EQ(ScratchDir::Read("auth"), "new");
  }

  for (const std::string step : {"write", "rename"}) {
    SCOPED_TRACE(step);
    ScratchDir scratch;
    CountedStops stops;
    FaultFs fs(step);
    ScratchDir::Write("auth", "old", 0600);
    {
      auto file = AtomicFile::Create(fs, "auth", 0600);
      ASSERT_TRUE(file) << file.error().message();
      ::raise(SIGINT);
      if (file->Write("new")) {
        EXPECT_FALSE(file->Commit());
      }
      EXPECT_EQ(CountedStops::Delivered(), step == "rename" ? 1 : 0);
    }
    EXPECT_EQ(CountedStops::Delivered(), 1);
    EXPECT_EQ(ScratchDir::Names("."), std::vector<std::string>{"auth"});
    EXPECT_EQ(ScratchDir::Read("auth"), "old");
  }
}

// A file prepared ahead of a wait holds no stop signal back: a stop arrives
// at once, and the stop handlers would remove the temporary file. From Hold
// on, or in Commit without it, a stop waits for the rename, and the handlers
// leave the file to it.
TEST(AtomicFileTest, APreparedFileHoldsNoStopUntilItIsHeld) {
  // Sends SIGINT as the rename begins.
  struct StopAtRenameFs final : StepsFs {
    core::Status Rename(const std::string& from, const std::string& to) override {
      ::raise(SIGINT);
      return StepsFs::Rename(from, to);
    }
  };
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "committed without Hold");
    ScratchDir scratch;
    CountedStops stops;
    StepsFs steps;
    StopAtRenameFs stopping;
    StepsFs& fs = held ? steps : stopping;
    ScratchDir::Write("auth", "old", 0600);
    auto file = AtomicFile::Prepare(fs, "auth", 0640);
    ASSERT_TRUE(file) << file.error().message();
    ::raise(SIGTERM);
    EXPECT_EQ(CountedStops::Delivered(), 1) << "held back while nothing was held";
    const auto names = ScratchDir::Names(".");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(ScratchDir::Perm(names[1]), 0640u);
    if (held) {
      file->Hold();
      ::raise(SIGINT);
      core::RemoveFilesRegisteredForStop();
      EXPECT_EQ(ScratchDir::Names(".").size(), 2u) << "a held file was left to the stop handlers";
    }
    ASSERT_TRUE(file->WriteAndCommit("new"));
    EXPECT_EQ(fs.steps, (std::vector<std::string>{"rename auth.tmp-* auth, 1 delivered", "sync ., 1 delivered"}));
    EXPECT_EQ(CountedStops::Delivered(), 2);
    EXPECT_EQ(ScratchDir::Read("auth"), "new");
  }
}

// What a stop removes is the prepared temporary file, until the file is
// committed or discarded; a file that cannot be made is an error before
// anything waits on it.
TEST(AtomicFileTest, APreparedTemporaryFileIsLeftToTheStopHandlersUntilItGoes) {
  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("auth", "old", 0600);
  {
    auto file = AtomicFile::Prepare(fs, "auth", 0600);
    ASSERT_TRUE(file) << file.error().message();
    ASSERT_TRUE(file->Write("new"));
    core::RemoveFilesRegisteredForStop();
    EXPECT_EQ(ScratchDir::Names("."), std::vector<std::string>{"auth"});
    EXPECT_FALSE(file->Commit()) << "renamed a file the stop handlers removed";
  }
  {
    auto discarded = AtomicFile::Prepare(fs, "auth", 0600);
    ASSERT_TRUE(discarded) << discarded.error().message();
  }
  ScratchDir::Write("auth.tmp-0000000000000000", "someone else's", 0600);
  core::RemoveFilesRegisteredForStop();
  EXPECT_EQ(ScratchDir::Names("."), (std::vector<std::string>{"auth", "auth.tmp-0000000000000000"}));
  EXPECT_EQ(ScratchDir::Read("auth"), "old");

  FaultFs refusing("open");
  auto refused = AtomicFile::Prepare(refusing, "auth", 0600);
  ASSERT_FALSE(refused);
  EXPECT_EQ(ScratchDir::MaskTemporaryNames(refused.error().message()), "open auth.tmp-*: permission denied");
}

// Under a file's lock its temporary files that a killed run left are
// removed, in the directory of the file that links lead to: only names the
// program gives, and only that file's.
TEST(LockFileTest, TemporaryFilesLeftBesideTheFileAreRemovedOnceItIsLocked) {
  ScratchDir scratch;
  OsFileSystem fs;
  std::filesystem::create_directories("../vault");
  std::filesystem::create_symlink("../vault/auth", "auth");
  const std::vector<std::string> kept = {
      "auth",
      "auth.tmp",
      "auth.tmp-0123456789ABCDEF",   // upper case
      "auth.tmp-0123456789abcde",    // 15 digits
      "auth.tmp-0123456789abcdef0",  // 17
      "auth.tmp-0123456789abcdeg",
      "xauth.tmp-0123456789abcdef",
      "config.tmp-0123456789abcdef",
  };
  for (const std::string& name : kept) ScratchDir::Write("../vault/" + name, "x", 0600);
  ScratchDir::Write("../vault/auth.tmp-0123456789abcdef", "tokens of a killed run", 0600);
  ScratchDir::Write("../vault/auth.tmp-fedcba9876543210", "", 0600);
  ScratchDir::Write("auth.tmp-0123456789abcdef", "beside the link, not the file", 0600);
  // Names of the pattern that no run of the program makes: put there by hand.
  std::filesystem::create_directory("../vault/auth.tmp-00000000000000aa");
  std::filesystem::create_symlink("auth.tmp", "../vault/auth.tmp-00000000000000bb");

  auto held = LockFile(fs, "auth", nullptr);
  ASSERT_TRUE(held) << held.error().message();
  std::vector<std::string> expected = kept;
  expected.push_back("auth.lock");
  expected.push_back("auth.tmp-00000000000000aa");
  expected.push_back("auth.tmp-00000000000000bb");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ScratchDir::Names("../vault"), expected);
  EXPECT_EQ(ScratchDir::Names("."), (std::vector<std::string>{"auth", "auth.tmp-0123456789abcdef"}));
}

// A run that waits for a lock for more than about a second says, once, which
// file it waits for; a shorter wait is silent. Either goes on once the lock
// is free.
TEST(LockFileTest, AWaitOfMoreThanASecondIsToldOnce) {
  using std::chrono::milliseconds;
  for (const milliseconds holding : {milliseconds(300), milliseconds(1800)}) {
    SCOPED_TRACE(holding.count());
    ScratchDir scratch;
    OsFileSystem fs;
    auto held = LockFile(fs, "auth", nullptr);
    ASSERT_TRUE(held) << held.error().message();
    std::ostringstream told;
    std::atomic<bool> taken = false;
    std::thread waiter([&] {
      auto mine = LockFile(fs, "auth", &told);
      EXPECT_TRUE(mine) << mine.error().message();
      taken = true;
    });
    std::this_thread::sleep_for(holding);
    EXPECT_FALSE(taken);
    held->reset();
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(told.str(), holding > kQuietLockWait ? "Waiting for auth: another velquarin run holds its lock\n" : "");
  }
}

// A wait that can be called off (a preview's cancellation, which keeps the
// stop signals to itself) ends soon after it is, told or not yet told; one
// that is not called off takes the lock once it is free.
TEST(LockFileTest, AWaitCalledOffEndsWithoutTheLock) {
  using std::chrono::milliseconds;
  for (const milliseconds calledOffAfter : {milliseconds(300), milliseconds(1300), milliseconds(0)}) {
    SCOPED_TRACE(calledOffAfter.count());
    ScratchDir scratch;
    OsFileSystem fs;
    auto held = LockFile(fs, "auth", nullptr);
    ASSERT_TRUE(held) << held.error().message();
    std::ostringstream told;
    std::atomic<bool> stopped = false;
    std::atomic<bool> ended = false;
    core::Result<FilePtr> mine = FilePtr{};
    std::thread waiter([&] {
      mine = LockFile(fs, "auth", &told, &stopped);
      ended = true;
    });
    std::this_thread::sleep_for(calledOffAfter == milliseconds(0) ? milliseconds(1300) : calledOffAfter);
    EXPECT_FALSE(ended);
    if (calledOffAfter == milliseconds(0)) {
      held->reset();  // never called off: the free lock is taken
    } else {
      stopped = true;
    }
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(500);
    while (!ended && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_TRUE(ended) << "still waiting half a second later";
    waiter.join();
    if (calledOffAfter == milliseconds(0)) {
      EXPECT_TRUE(mine && *mine != nullptr);
    } else {
      ASSERT_FALSE(mine);
      EXPECT_TRUE(mine.error().Is(ErrLockWaitStopped)) << mine.error().message();
    }
    EXPECT_EQ(told.str(), calledOffAfter > kQuietLockWait || calledOffAfter == milliseconds(0)
                              ? "Waiting for auth: another velquarin run holds its lock\n"
                              : "");
  }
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
