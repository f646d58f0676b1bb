/*
 * Passes each file-system call to the operating system, except that the one step named at
 * construction fails with a fixed errno. Open, rename and mkdir fail at the file-system level, and
 * each opened file is wrapped so that write, sync, lock and close can fail on it too. The errors
 * are built from the path the call named, so a test can check both the message and what the
 * failure left on disk.
 */
#pragma once
// The operating system's file system with one chosen step failing, to check
// what a failure leaves behind.

#include <cerrno>
#include <memory>
#include <string>

#include "core/os_error.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::testing {

class FaultFs : public util::fs::OsFileSystem {
 public:
  // One of "open", "write", "sync", "close", "lock", "rename", "mkdir"; "" fails nothing.
  explicit FaultFs(std::string failing) : failing_(std::move(failing)) {}

  core::Result<util::fs::FilePtr> OpenFile(const std::string& path, int flags, mode_t perm) override {
    // Fails before touching the disk, so no file is created.
    if (failing_ == "open") return std::unexpected(core::MakePathError("open", path, EACCES));
    auto file = OsFileSystem::OpenFile(path, flags, perm);
    if (!file) return file;
    // The wrapper carries the same step name, so a later write, sync, lock or close on this file
    // can fail.
    return std::make_unique<FaultFile>(std::move(*file), failing_);
  }
  core::Status Rename(const std::string& from, const std::string& to) override {
    // The real rename is never called, so the source stays where it was.
    if (failing_ == "rename") return std::unexpected(core::MakeLinkError("rename", from, to, EXDEV));
    return OsFileSystem::Rename(from, to);
  }
  core::Status MkdirAll(const std::string& path, mode_t perm) override {
    // Fails even when the directory already exists.
    if (failing_ == "mkdir") return std::unexpected(core::MakePathError("mkdir", path, EACCES));
    return OsFileSystem::MkdirAll(path, perm);
  }

 private:
  class FaultFile : public util::fs::File {
   public:
    FaultFile(util::fs::FilePtr inner, std::string failing) : inner_(std::move(inner)), failing_(std::move(failing)) {}
    [[nodiscard]] const std::string& Name() const override { return inner_->Name(); }
    core::Result<std::size_t> Read(std::span<char> buffer) override { return inner_->Read(buffer); }
    core::Status Write(std::string_view data) override {
      if (failing_ != "write") return inner_->Write(data);
      // Half of it reaches the file before the failure.
      (void)inner_->Write(data.substr(0, data.size() / 2));
      return std::unexpected(core::MakePathError("write", Name(), ENOSPC));
    }
    core::Status Chmod(mode_t perm) override { return inner_->Chmod(perm); }
    core::Status Sync() override {
      if (failing_ == "sync") return std::unexpected(core::MakePathError("sync", Name(), EIO));
      return inner_->Sync();
    }
    core::Status Lock() override {
      if (failing_ == "lock") return std::unexpected(core::MakePathError("lock", Name(), ENOLCK));
      return inner_->Lock();
    }
    core::Result<bool> TryLock() override {
      // "lock" makes both Lock and TryLock fail.
      if (failing_ == "lock") return std::unexpected(core::MakePathError("lock", Name(), ENOLCK));
      return inner_->TryLock();
    }
    core::Status Close() override {
      // The real file is closed first, so it is released even when "close" is the step that fails.
      auto closed = inner_->Close();
      if (failing_ == "close") return std::unexpected(core::MakePathError("close", Name(), EIO));
      return closed;
    }

   private:
    util::fs::FilePtr inner_;
    std::string failing_;
  };

  std::string failing_;
};

}  // namespace velquarin::testing
