#pragma once
// Files and directories held in memory behind the file-system interface, with
// a record of what the code under test did to them, so that a test needs no
// scratch directory, no working directory and no HOME of the process.
// Paths are cleaned and taken as given: the working directory is ".", and
// "config" and "/home/ada/config" are different files. Modes are stored as
// asked for, without a umask; there are no symbolic links and no other
// process. Tests whose subject is what the operating system does (atomic
// replacement, locks, links, modes) use a real directory instead.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/os_error.hpp"
#include "util/fs/fs.hpp"
#include "util/fs/path.hpp"

namespace velquarin::testing {

class MemoryFs final : public util::fs::FileSystem {
 public:
  MemoryFs();

  // Setting up, not recorded: a file with its parent directories, and a directory.
  // Write returns the path.
  std::string Write(const std::string& path, std::string content, mode_t perm = 0644);
  void MakeDir(const std::string& path, mode_t perm = 0755);

  // Looking at the files: the content ("" for none), whether anything is at the
  // path, its permission bits (0 for none), and the names in a directory, sorted.
  [[nodiscard]] std::string Read(const std::string& path) const;
  [[nodiscard]] bool Has(const std::string& path) const;
  [[nodiscard]] mode_t Perm(const std::string& path) const;
  [[nodiscard]] std::vector<std::string> Names(const std::string& dir) const;

  core::Result<util::fs::FilePtr> Open(const std::string& path) override;
  core::Result<util::fs::FilePtr> OpenFile(const std::string& path, int flags, mode_t perm) override;
  core::Result<util::fs::FileInfo> Stat(const std::string& path) override;
  core::Status MkdirAll(const std::string& path, mode_t perm) override;
  core::Status Rename(const std::string& from, const std::string& to) override;
  core::Status Remove(const std::string& path) override;
  core::Result<std::string> ReadLink(const std::string& path) override;
  core::Status SyncDir(const std::string& path) override;
  core::Result<std::vector<std::string>> ReadDir(const std::string& path) override;

  // What the code under test did, in order, each path as it named it.
  std::vector<std::string> files_read;     // opened for reading
  std::vector<std::string> files_written;  // opened for writing
  std::vector<std::string> files_created;  // files that did not exist before
  std::vector<std::string> dirs_made;
  std::vector<std::string> files_removed;
  std::vector<std::string> renames;  // "from -> to"
  std::vector<std::string> dirs_synced;

 private:
  // A file or directory, shared with the files open on it, as an inode is.
  struct Node {
    bool dir = false;
    mode_t perm = 0;
    std::string content;
  };
  using NodePtr = std::shared_ptr<Node>;
  class MemoryFile;

  // The node at the path, or null.
  [[nodiscard]] NodePtr Find(const std::string& path) const;
  // 0 when the directory a new entry at path goes into exists, else the errno.
  [[nodiscard]] int ParentError(const std::string& path) const;

  std::map<std::string, NodePtr> nodes_;  // by cleaned path
};

class MemoryFs::MemoryFile final : public util::fs::File {
 public:
  MemoryFile(std::string name, NodePtr node, bool reading, bool writing, bool append)
      : name_(std::move(name)), node_(std::move(node)), reading_(reading), writing_(writing), append_(append) {}

  [[nodiscard]] const std::string& Name() const override { return name_; }

  core::Result<std::size_t> Read(std::span<char> buffer) override {
    if (closed_ || !reading_) return Fail("read", EBADF);
    if (node_->dir) return Fail("read", EISDIR);
    const std::string& content = node_->content;
    const std::size_t n = offset_ < content.size() ? std::min(buffer.size(), content.size() - offset_) : 0;
    std::memcpy(buffer.data(), content.data() + offset_, n);
    offset_ += n;
    return n;
  }

  core::Status Write(std::string_view data) override {
    if (closed_ || !writing_) return Fail("write", EBADF);
    std::string& content = node_->content;
    if (append_) offset_ = content.size();
    if (content.size() < offset_ + data.size()) content.resize(offset_ + data.size());
    content.replace(offset_, data.size(), data);
    offset_ += data.size();
    return core::Ok();
  }

  core::Status Chmod(mode_t perm) override {
    if (closed_) return Fail("chmod", EBADF);
    node_->perm = perm & 07777;
    return core::Ok();
  }
  core::Status Sync() override { return closed_ ? Fail("sync", EBADF) : core::Ok(); }
  // One process: the lock is always free.
  core::Status Lock() override { return closed_ ? Fail("lock", EBADF) : core::Ok(); }
  core::Result<bool> TryLock() override {
    if (closed_) return Fail("lock", EBADF);
    return true;
  }
  core::Status Close() override {
    if (closed_) return Fail("close", EBADF);
    closed_ = true;
    return core::Ok();
  }

 private:
  [[nodiscard]] std::unexpected<core::Error> Fail(std::string_view op, int err) const {
    return std::unexpected(core::MakePathError(op, name_, err));
  }

  std::string name_;
  NodePtr node_;
  bool reading_, writing_, append_;
  std::size_t offset_ = 0;
  bool closed_ = false;
};

inline MemoryFs::MemoryFs() {
  nodes_["."] = std::make_shared<Node>(Node{.dir = true, .perm = 0755, .content = {}});
  nodes_["/"] = std::make_shared<Node>(Node{.dir = true, .perm = 0755, .content = {}});
}

inline std::string MemoryFs::Write(const std::string& path, std::string content, mode_t perm) {
  MakeDir(util::fs::Dir(path));
  nodes_[util::fs::Clean(path)] =
      std::make_shared<Node>(Node{.dir = false, .perm = perm, .content = std::move(content)});
  return path;
}

inline void MemoryFs::MakeDir(const std::string& path, mode_t perm) {
  const std::string clean = util::fs::Clean(path);
  if (nodes_.contains(clean)) return;
  MakeDir(util::fs::Dir(clean), perm);
  nodes_[clean] = std::make_shared<Node>(Node{.dir = true, .perm = perm, .content = {}});
}

inline std::string MemoryFs::Read(const std::string& path) const {
  const NodePtr node = Find(path);
  return node && !node->dir ? node->content : std::string();
}

inline bool MemoryFs::Has(const std::string& path) const { return Find(path) != nullptr; }

inline mode_t MemoryFs::Perm(const std::string& path) const {
  const NodePtr node = Find(path);
  return node ? node->perm : 0;
}

inline std::vector<std::string> MemoryFs::Names(const std::string& dir) const {
  const std::string clean = util::fs::Clean(dir);
  std::vector<std::string> names;
  for (const auto& [path, node] : nodes_) {
    if (path != clean && util::fs::Dir(path) == clean) names.push_back(util::fs::Base(path));
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline MemoryFs::NodePtr MemoryFs::Find(const std::string& path) const {
  if (path.empty()) return nullptr;  // names nothing, not the working directory
  const auto found = nodes_.find(util::fs::Clean(path));
  return found == nodes_.end() ? nullptr : found->second;
}

inline int MemoryFs::ParentError(const std::string& path) const {
  if (path.empty()) return ENOENT;
  const NodePtr parent = Find(util::fs::Dir(path));
  if (!parent) return ENOENT;
  return parent->dir ? 0 : ENOTDIR;
}

inline core::Result<util::fs::FilePtr> MemoryFs::Open(const std::string& path) { return OpenFile(path, O_RDONLY, 0); }

inline core::Result<util::fs::FilePtr> MemoryFs::OpenFile(const std::string& path, int flags, mode_t perm) {
  const int access = flags & O_ACCMODE;
  const bool writing = access != O_RDONLY;
  NodePtr node = Find(path);
  if (!node) {
    if ((flags & O_CREAT) == 0) {
      const int err = ParentError(path);
      return std::unexpected(core::MakePathError("open", path, err != 0 ? err : ENOENT));
    }
    if (const int err = ParentError(path); err != 0) return std::unexpected(core::MakePathError("open", path, err));
    node = std::make_shared<Node>(Node{.dir = false, .perm = perm & 07777, .content = {}});
    nodes_[util::fs::Clean(path)] = node;
    files_created.push_back(path);
  } else if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
    return std::unexpected(core::MakePathError("open", path, EEXIST));
  } else if (node->dir && writing) {
    return std::unexpected(core::MakePathError("open", path, EISDIR));
  }
  if (writing && (flags & O_TRUNC) != 0) node->content.clear();
  (writing ? files_written : files_read).push_back(path);
  return std::make_unique<MemoryFile>(path, node, access != O_WRONLY, writing, (flags & O_APPEND) != 0);
}

inline core::Result<util::fs::FileInfo> MemoryFs::Stat(const std::string& path) {
  const NodePtr node = Find(path);
  if (!node) {
    const int err = ParentError(path);
    return std::unexpected(core::MakePathError("stat", path, err != 0 ? err : ENOENT));
  }
  const mode_t type = node->dir ? S_IFDIR : S_IFREG;
  const auto size = node->dir ? std::int64_t{4096} : static_cast<std::int64_t>(node->content.size());
  return util::fs::FileInfo{util::fs::Base(path), size, static_cast<mode_t>(type | node->perm)};
}

inline core::Status MemoryFs::MkdirAll(const std::string& path, mode_t perm) {
  if (path.empty()) return std::unexpected(core::MakePathError("mkdir", path, ENOENT));
  if (const NodePtr node = Find(path)) {
    if (node->dir) return core::Ok();
    return std::unexpected(core::MakePathError("mkdir", path, ENOTDIR));
  }
  if (auto made = MkdirAll(util::fs::Dir(path), perm); !made) return made;
  nodes_[util::fs::Clean(path)] = std::make_shared<Node>(Node{.dir = true, .perm = perm & 07777, .content = {}});
  dirs_made.push_back(path);
  return core::Ok();
}

inline core::Status MemoryFs::Rename(const std::string& from, const std::string& to) {
  const auto fail = [&](int err) { return std::unexpected(core::MakeLinkError("rename", from, to, err)); };
  const NodePtr node = Find(from);
  if (!node) return fail(ENOENT);
  if (const int err = ParentError(to); err != 0) return fail(err);
  // Only files move: nothing here renames a directory.
  if (node->dir) return fail(EXDEV);
  // Linux finds a directory that holds something before it finds it is one.
  if (const NodePtr replaced = Find(to); replaced && replaced->dir) return fail(Names(to).empty() ? EISDIR : ENOTEMPTY);
  nodes_.erase(util::fs::Clean(from));
  nodes_[util::fs::Clean(to)] = node;
  renames.push_back(from + " -> " + to);
  return core::Ok();
}

inline core::Status MemoryFs::Remove(const std::string& path) {
  const NodePtr node = Find(path);
  if (!node) return std::unexpected(core::MakePathError("remove", path, ENOENT));
  if (node->dir && !Names(path).empty()) return std::unexpected(core::MakePathError("remove", path, ENOTEMPTY));
  nodes_.erase(util::fs::Clean(path));
  files_removed.push_back(path);
  return core::Ok();
}

inline core::Result<std::string> MemoryFs::ReadLink(const std::string& path) {
  return std::unexpected(core::MakePathError("readlink", path, Has(path) ? EINVAL : ENOENT));
}

inline core::Status MemoryFs::SyncDir(const std::string& path) {
  const NodePtr node = Find(path);
  if (!node) return std::unexpected(core::MakePathError("open", path, ENOENT));
  if (!node->dir) return std::unexpected(core::MakePathError("open", path, ENOTDIR));
  dirs_synced.push_back(path);
  return core::Ok();
}

inline core::Result<std::vector<std::string>> MemoryFs::ReadDir(const std::string& path) {
  const NodePtr node = Find(path);
  if (!node) return std::unexpected(core::MakePathError("open", path, ENOENT));
  if (!node->dir) return std::unexpected(core::MakePathError("open", path, ENOTDIR));
  return Names(path);
}

}  // namespace velquarin::testing
