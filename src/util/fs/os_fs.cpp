/*
 * Implements the file system with POSIX calls, wrapping each raw descriptor in OsFile, which owns
 * it until Close or its destructor. OpenFile and OpenDescriptor open with close-on-exec. Reads,
 * writes, opens and locks interrupted by a signal (EINTR) are retried. Errors carry the operation
 * and the path as it was given, through core::MakePathError.
 */
#include "util/fs/os_fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <utility>

#include "core/os_error.hpp"
#include "util/fs/path.hpp"

namespace velquarin::util::fs {
namespace {

// Copying is deleted so that exactly one object closes the descriptor; fd_ is -1 once closed,
// which both the destructor and a second Close check.
class OsFile : public File {
 public:
  OsFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  // The destructor drops close's result; only an explicit Close reports it.
  ~OsFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  [[nodiscard]] const std::string& Name() const override { return name_; }

  core::Result<std::size_t> Read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      // A count of 0 is passed on as is: to ReadWhole it is the end of the file.
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return std::unexpected(core::MakePathError("read", name_, errno));
    }
  }

  core::Status Write(std::string_view data) override {
    while (!data.empty()) {
      // write may take fewer bytes than asked, on a pipe or a nearly full disk; the loop writes
      // the rest on its next turn.
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(core::MakePathError("write", name_, errno));
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return core::Ok();
  }

  core::Status Chmod(mode_t perm) override {
    if (::fchmod(fd_, perm) != 0) return std::unexpected(core::MakePathError("chmod", name_, errno));
    return core::Ok();
  }

  core::Status Sync() override {
    if (::fsync(fd_) != 0) return std::unexpected(core::MakePathError("sync", name_, errno));
    return core::Ok();
  }

  core::Status Lock() override {
    // A signal arriving during the wait interrupts flock with EINTR; the wait then resumes.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return std::unexpected(core::MakePathError("lock", name_, errno));
    }
    return core::Ok();
  }

  core::Result<bool> TryLock() override {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      // LOCK_NB makes flock fail with EWOULDBLOCK at once while another open file holds the lock,
      // instead of waiting.
      if (errno == EWOULDBLOCK) return false;
      if (errno != EINTR) return std::unexpected(core::MakePathError("lock", name_, errno));
    }
    return true;
  }

  core::Status Close() override {
    // A second Close finds fd_ at -1, set by the first, and reports EBADF.
    if (fd_ < 0) return std::unexpected(core::MakePathError("close", name_, EBADF));
    const int fd = std::exchange(fd_, -1);
    // The descriptor is gone even when close reports an error; never retry it.
    if (::close(fd) != 0) return std::unexpected(core::MakePathError("close", name_, errno));
    return core::Ok();
  }

 private:
  int fd_;
  std::string name_;
};

}  // namespace

core::Result<FilePtr> OsFileSystem::Open(const std::string& path) { return OpenFile(path, O_RDONLY, 0); }

core::Result<FilePtr> OsFileSystem::OpenFile(const std::string& path, int flags, mode_t perm) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor from passing into programs that this process executes.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, perm);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(core::MakePathError("open", path, errno));
  return std::make_unique<OsFile>(fd, path);
}

core::Result<FileInfo> OsFileSystem::Stat(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so Size and Mode describe the target while Name is the path's
  // last element.
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(core::MakePathError("stat", path, errno));
  return FileInfo{Base(path), static_cast<std::int64_t>(st.st_size), st.st_mode};
}

core::Status OsFileSystem::MkdirAll(const std::string& path, mode_t perm) {
  struct stat st {};
  // Example for /a/b/c with only /a present: c and b fail stat, the recursion reaches /a, which
  // exists, then b and then c are made. An existing directory keeps its permissions; an existing
  // non-directory is ENOTDIR.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return core::Ok();
    return std::unexpected(core::MakePathError("mkdir", path, ENOTDIR));
  }
  const std::string parent = Dir(path);
  // Dir("/") is "/" and Dir(".") is ".", so the recursion stops at the top.
  if (parent != path) {
    if (auto made = MkdirAll(parent, perm); !made) return made;
  }
  if (::mkdir(path.c_str(), perm) != 0) {
    const int err = errno;
    // Someone else may have made it meanwhile.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return core::Ok();
    return std::unexpected(core::MakePathError("mkdir", path, err));
  }
  return core::Ok();
}

core::Status OsFileSystem::Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(core::MakeLinkError("rename", from, to, errno));
  return core::Ok();
}

core::Status OsFileSystem::Remove(const std::string& path) {
  // unlink removes files and symbolic links themselves; a directory makes it fail, and rmdir is
  // tried next.
  if (::unlink(path.c_str()) == 0) return core::Ok();
  const int unlink_err = errno;
  if (::rmdir(path.c_str()) == 0) return core::Ok();
  // rmdir of a non-directory says ENOTDIR: then unlink's reason is the real one.
  const int err = errno == ENOTDIR ? unlink_err : errno;
  return std::unexpected(core::MakePathError("remove", path, err));
}

core::Result<std::string> OsFileSystem::ReadLink(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    // readlink adds no terminator and returns the bytes it stored. Example for a 300-byte text:
    // 256 bytes fill the buffer, the buffer grows to 512, and the second read returns 300.
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::unexpected(core::MakePathError("readlink", path, errno));
    // A text that fills the buffer may have been cut: read it again with more room.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

core::Status OsFileSystem::SyncDir(const std::string& path) {
  // O_DIRECTORY makes a path that is no directory fail at the opening.
  auto dir = OpenFile(path, O_RDONLY | O_DIRECTORY, 0);
  if (!dir) return std::unexpected(dir.error());
  if (auto synced = (*dir)->Sync(); !synced) return synced;
  return (*dir)->Close();
}

core::Result<FilePtr> OsFileSystem::OpenDescriptor(int fd, const std::string& name) {
  // Any failure of F_GETFL, which is EBADF for a descriptor that is not open, yields null rather
  // than an error.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return FilePtr{};
  // write(2) would refuse it with the same reason.
  if ((flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_RDONLY)
    return std::unexpected(core::MakePathError("open", name, EBADF));
  // The copy takes the lowest free number with close-on-exec and shares fd's offset and status
  // flags, so closing it leaves fd open.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::unexpected(core::MakePathError("open", name, errno));
  return std::make_unique<OsFile>(copy, name);
}

core::Result<std::vector<std::string>> OsFileSystem::ReadDir(const std::string& path) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return std::unexpected(core::MakePathError("open", path, errno));
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, zeroed before each call,
    // tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) return std::unexpected(core::MakePathError("readdir", path, errno));
  return names;
}

FileSystemPtr NewOsFs() { return std::make_shared<OsFileSystem>(); }

}  // namespace velquarin::util::fs
