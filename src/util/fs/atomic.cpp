#include "util/fs/atomic.hpp"

#include <fcntl.h>

#include <cerrno>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "core/os_error.hpp"
#include "util/fs/descriptor_path.hpp"
#include "util/fs/path.hpp"

namespace velquarin::util::fs {
namespace {

// Fresh names tried before giving up on a directory full of taken ones.
constexpr int kNameAttempts = 100;

std::string TemporaryName(const std::string& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return fmt::format("{}.tmp-{:016x}", target, random());
}

}  // namespace

bool WrittenInPlace(FileSystem& fs, const std::string& path) {
  auto info = fs.Stat(path);
  // Nothing there yet, a directory, or what cannot be examined: the
  // replacement creates it or reports it in its own words.
  if (!info || info->IsDir()) return false;
  if (!info->IsRegular()) return true;
  // A regular file reached through a descriptor is the process's own output.
  return LeadsToDescriptorPath(fs, path);
}

core::Result<std::string> ResolveLinks(FileSystem& fs, const std::string& path) {
  std::string current = path;
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    auto text = fs.ReadLink(current);
    if (!text) {
      const int err = core::ErrnoOf(text.error());
      if (err == EINVAL || err == ENOENT) return current;
      return std::unexpected(text.error());
    }
    current = LinkTarget(current, *text);
  }
  return std::unexpected(core::MakePathError("readlink", path, ELOOP));
}

AtomicFile::AtomicFile(FileSystem& fs, std::string target, std::string temporary, FilePtr file,
                       std::optional<core::StopSignalHold> hold)
    : fs_(&fs),
      target_(std::move(target)),
      temporary_(std::move(temporary)),
      file_(std::move(file)),
      hold_(std::move(hold)) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : fs_(other.fs_),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)),
      hold_(std::move(other.hold_)),
      done_(std::exchange(other.done_, true)) {}

AtomicFile::~AtomicFile() { Discard(); }

core::Result<AtomicFile> AtomicFile::Create(FileSystem& fs, const std::string& path, mode_t perm) {
  // One of the process's own descriptors goes on where it stands, neither reopened nor emptied.
  auto held = OpenHeldDescriptor(fs, path);
  if (!held) return std::unexpected(held.error());
  if (*held) return AtomicFile(fs, path, "", std::move(*held), std::nullopt);
  if (WrittenInPlace(fs, path)) {
    // A device or pipe ignores O_TRUNC; a regular file behind another process's descriptor is emptied first.
    auto file = fs.OpenFile(path, O_WRONLY | O_TRUNC | O_NOCTTY, 0);
    if (!file) return std::unexpected(file.error());
    return AtomicFile(fs, path, "", std::move(*file), std::nullopt);
  }
  auto target = ResolveLinks(fs, path);
  if (!target) return std::unexpected(target.error());
  // From before the temporary file exists: a stop never leaves it behind.
  core::StopSignalHold hold;
  for (int attempt = 0;; ++attempt) {
    std::string temporary = TemporaryName(*target);
    // O_EXCL with O_CREAT also refuses a symbolic link, dangling or not.
    auto file = fs.OpenFile(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!file) {
      if (core::ErrnoOf(file.error()) == EEXIST && attempt + 1 < kNameAttempts) continue;
      return std::unexpected(file.error());
    }
    AtomicFile created(fs, *target, std::move(temporary), std::move(*file), std::move(hold));
    // The creation mode passes through the umask; set the bits exactly.
    if (auto changed = created.file_->Chmod(perm); !changed) return std::unexpected(changed.error());
    return created;
  }
}

const std::string& AtomicFile::Written() const { return temporary_.empty() ? target_ : temporary_; }

core::Status AtomicFile::Write(std::string_view data) {
  if (done_) return std::unexpected(core::MakePathError("write", Written(), EBADF));
  return file_->Write(data);
}

core::Status AtomicFile::Commit() {
  if (done_) return std::unexpected(core::MakePathError("close", Written(), EBADF));
  if (temporary_.empty()) {
    done_ = true;
    auto closed = file_->Close();
    file_.reset();
    return closed;
  }
  auto committed = file_->Sync();
  if (committed) committed = file_->Close();
  file_.reset();
  if (committed) committed = fs_->Rename(temporary_, target_);
  if (!committed) {
    Discard();
    return committed;
  }
  done_ = true;
  // The rename reaches the disk with its directory. One that cannot be synced
  // (some network file systems refuse) still holds the new file: no failure.
  (void)fs_->SyncDir(Dir(target_));
  hold_.reset();
  return committed;
}

void AtomicFile::Discard() {
  if (done_) return;
  done_ = true;
  file_.reset();
  if (!temporary_.empty()) (void)fs_->Remove(temporary_);  // our own file: never leave a part of it behind
  hold_.reset();
}

core::Status WriteFileAtomic(FileSystem& fs, const std::string& path, std::string_view data, mode_t perm) {
  auto file = AtomicFile::Create(fs, path, perm);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->Write(data); !written) return written;
  return file->Commit();
}

core::Result<FilePtr> LockFile(FileSystem& fs, const std::string& path) {
  if (WrittenInPlace(fs, path)) return FilePtr{};
  auto target = ResolveLinks(fs, path);
  if (!target) return std::unexpected(target.error());
  auto file = fs.OpenFile(*target + ".lock", O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (!file) return std::unexpected(file.error());
  if (auto locked = (*file)->Lock(); !locked) return std::unexpected(locked.error());
  return std::move(*file);
}

mode_t PermOr(FileSystem& fs, const std::string& path, mode_t fallback) {
  auto info = fs.Stat(path);
  return info ? info->Perm() : fallback;
}

}  // namespace velquarin::util::fs
