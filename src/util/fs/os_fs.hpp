/*
 * Declares the file system whose calls go to the kernel. It overrides every primitive,
 * OpenDescriptor included, so descriptors the process holds can be written through; the whole-file
 * operations come from the base.
 */
#pragma once
// The operating system's files behind the file-system interface.

#include "util/fs/fs.hpp"

namespace velquarin::util::fs {

// It has no data members, so each call goes straight to the system.
class OsFileSystem : public FileSystem {
 public:
  core::Result<FilePtr> Open(const std::string& path) override;
  core::Result<FilePtr> OpenFile(const std::string& path, int flags, mode_t perm) override;
  core::Result<FileInfo> Stat(const std::string& path) override;
  core::Status MkdirAll(const std::string& path, mode_t perm) override;
  core::Status Rename(const std::string& from, const std::string& to) override;
  core::Status Remove(const std::string& path) override;
  core::Result<std::string> ReadLink(const std::string& path) override;
  core::Status SyncDir(const std::string& path) override;
  core::Result<FilePtr> OpenDescriptor(int fd, const std::string& name) override;
  core::Result<std::vector<std::string>> ReadDir(const std::string& path) override;
};

// A new operating-system file system.
FileSystemPtr NewOsFs();

}  // namespace velquarin::util::fs
