#pragma once
// The file-system interface through which the program reads and writes its
// files. The primitives are virtual so that tests can wrap the operating
// system's implementation and make one step fail; the whole-file operations
// are built on them once.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace velquarin::util::fs {

struct FileInfo {
  std::string Name;  // the last element of the path
  std::int64_t Size = 0;
  mode_t Mode = 0;  // type and permission bits, as stat(2) reports them

  [[nodiscard]] bool IsDir() const;
  [[nodiscard]] bool IsRegular() const;
  [[nodiscard]] mode_t Perm() const { return Mode & 07777; }
};

// One open file. Errors name the file as it was opened.
class File {
 public:
  virtual ~File() = default;
  [[nodiscard]] virtual const std::string& Name() const = 0;
  // Up to buffer.size() bytes; 0 at the end of the file.
  virtual core::Result<std::size_t> Read(std::span<char> buffer) = 0;
  // All of data, or an error.
  virtual core::Status Write(std::string_view data) = 0;
  virtual core::Status Chmod(mode_t perm) = 0;
  virtual core::Status Sync() = 0;
  // Waits for the file's exclusive advisory lock (flock), which closing the
  // file releases.
  virtual core::Status Lock() = 0;
  // Takes that lock when it is free: false, at once, while another holds it.
  virtual core::Result<bool> TryLock() = 0;
  // Closing twice is an error; the destructor closes a file left open.
  virtual core::Status Close() = 0;
};

using FilePtr = std::unique_ptr<File>;

// The most that one file or input is read whole: what the program reads whole
// (documents, certificates, its own files, SQL) is far smaller, and a device
// that never ends or a file of gigabytes must end the run with an error, not
// take the machine's memory.
inline constexpr std::size_t kMaxReadSize = std::size_t{64} << 20;

// The name under which errors show the process's standard input.
inline constexpr std::string_view kStdinName = "/dev/stdin";

// The rest of the file, read whole. More than `limit` bytes is an error
// naming the file: "read /dev/zero: file too large (more than 64 MiB)".
core::Result<std::string> ReadAll(File& file, std::size_t limit = kMaxReadSize);

// The rest of an input stream, read whole as ReadAll reads a file, with errors
// naming it /dev/stdin. The process's standard input is read through its C
// stream, which the standard streams share and which keeps the system's reason
// for a failed read ("read /dev/stdin: is a directory"), where an iostream only
// says that the input ended.
core::Result<std::string> ReadAll(std::istream& in, std::size_t limit = kMaxReadSize);

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens for reading.
  virtual core::Result<FilePtr> Open(const std::string& path) = 0;
  // flags are open(2)'s O_* flags; perm applies when the file is created.
  virtual core::Result<FilePtr> OpenFile(const std::string& path, int flags, mode_t perm) = 0;
  // Follows symbolic links.
  virtual core::Result<FileInfo> Stat(const std::string& path) = 0;
  // Creates path and its missing parents with perm; existing directories keep theirs.
  virtual core::Status MkdirAll(const std::string& path, mode_t perm) = 0;
  // Replaces `to` in one step.
  virtual core::Status Rename(const std::string& from, const std::string& to) = 0;
  // Removes a file or an empty directory; a symbolic link itself, not its target.
  virtual core::Status Remove(const std::string& path) = 0;
  // The text of the symbolic link at path; EINVAL when path is no link.
  virtual core::Result<std::string> ReadLink(const std::string& path) = 0;
  // Makes the entries of the directory at path (a rename into it) durable.
  virtual core::Status SyncDir(const std::string& path) = 0;
  // The process's open descriptor fd, for writing through it: a duplicate
  // that shares its offset and its flags (O_APPEND), whose closing leaves fd
  // open. Errors name the file name. Null when fd is not open; an error when
  // it is not open for writing. A file system that is not the process's (one
  // in memory) holds none.
  virtual core::Result<FilePtr> OpenDescriptor(int fd, const std::string& name);
  // The names in the directory at path, "." and ".." left out, in no order.
  virtual core::Result<std::vector<std::string>> ReadDir(const std::string& path) = 0;

  // The whole file, within ReadAll's limit.
  core::Result<std::string> ReadFile(const std::string& path);
  // Creates the file with perm or truncates it, then writes data.
  core::Status WriteFile(const std::string& path, std::string_view data, mode_t perm);
  // False for a missing path; other failures of Stat are errors.
  core::Result<bool> Exists(const std::string& path);
};

using FileSystemPtr = std::shared_ptr<FileSystem>;

}  // namespace velquarin::util::fs
