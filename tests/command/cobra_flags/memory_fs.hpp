/*
 * Serves files from the in-memory `files` map to tests in place of a real file system. `Open`
 * looks a path up in the map and returns a `MemoryFile` built from a copy of that content, with
 * its own read offset starting at zero, so two opens of one path read independently. Every call
 * that would change the file system fails with `EROFS`, and `Stat` fails with `ENOENT` for every
 * path. `Sync` and `Close` on a file always succeed.
 */
#pragma once
// Files held in memory behind the file-system interface, read-only, with a
// record of every path opened.

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/os_error.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::command::cobra_flags::testing {

class MemoryFs final : public util::fs::FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> opened;

  core::Result<util::fs::FilePtr> Open(const std::string& path) override {
    // The path is recorded before the lookup, so failed opens show up in `opened` too.
    opened.push_back(path);
    const auto found = files.find(path);
    if (found == files.end()) return std::unexpected(core::MakePathError("open", path, ENOENT));
    return std::make_unique<MemoryFile>(path, found->second);
  }
  core::Result<util::fs::FilePtr> OpenFile(const std::string& path, int /*flags*/, mode_t /*perm*/) override {
    return std::unexpected(core::MakePathError("open", path, EROFS));
  }
  core::Result<util::fs::FileInfo> Stat(const std::string& path) override {
    return std::unexpected(core::MakePathError("stat", path, ENOENT));
  }
  core::Status MkdirAll(const std::string& path, mode_t /*perm*/) override {
    return std::unexpected(core::MakePathError("mkdir", path, EROFS));
  }
  core::Status Rename(const std::string& from, const std::string& to) override {
    return std::unexpected(core::MakeLinkError("rename", from, to, EROFS));
  }
  core::Status Remove(const std::string& path) override {
    return std::unexpected(core::MakePathError("remove", path, EROFS));
  }
  core::Result<std::string> ReadLink(const std::string& path) override {
    // A path held in `files` exists but is not a link, hence `EINVAL`; any other path gives
    // `ENOENT`.
    return std::unexpected(core::MakePathError("readlink", path, files.contains(path) ? EINVAL : ENOENT));
  }

 private:
  class MemoryFile final : public util::fs::File {
   public:
    MemoryFile(std::string name, std::string content) : name_(std::move(name)), content_(std::move(content)) {}
    [[nodiscard]] const std::string& Name() const override { return name_; }
    // Reads continue from `offset_`, so successive calls walk through the content once and never
    // rewind.
    core::Result<std::size_t> Read(std::span<char> buffer) override {
      // `offset_` never passes `content_.size()`, so the subtraction cannot wrap, and once
      // everything is read `n` is 0, which marks the end. Example: 10 bytes read with a 4-byte
      // buffer give 4, 4, 2, then 0.
      const std::size_t n = std::min(buffer.size(), content_.size() - offset_);
      std::memcpy(buffer.data(), content_.data() + offset_, n);
      offset_ += n;
      return n;
    }
    core::Status Write(std::string_view /*data*/) override {
      // Writing is refused with `EBADF`, as for a handle not opened for writing, while `Chmod`
      // below reports the read-only `EROFS`.
      return std::unexpected(core::MakePathError("write", name_, EBADF));
    }
    core::Status Chmod(mode_t /*perm*/) override { return std::unexpected(core::MakePathError("chmod", name_, EROFS)); }
    core::Status Sync() override { return core::Ok(); }
    core::Status Lock() override { return std::unexpected(core::MakePathError("lock", name_, EBADF)); }
    core::Status Close() override { return core::Ok(); }

   private:
    std::string name_;
    std::string content_;
    std::size_t offset_ = 0;
  };
};

}  // namespace velquarin::command::cobra_flags::testing
