#include "util/fs/atomic.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/os_error.hpp"
#include "util/fs/descriptor_path.hpp"
#include "util/fs/path.hpp"
#include "util/terminal.hpp"

namespace velquarin::util::fs {
namespace {

// Fresh names tried before giving up on a directory full of taken ones.
constexpr int kNameAttempts = 100;

// A temporary file is named after its target: "<target>.tmp-" and 16
// lower-case hexadecimal digits.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporaryDigits = 16;

std::string TemporaryName(const std::string& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return fmt::format("{}{}{:0{}x}", target, kTemporaryMark, random(), kTemporaryDigits);
}

// Whether `name`, in the target's directory, is one of TemporaryName's names
// for the target.
bool IsTemporaryNameOf(std::string_view name, std::string_view target_name) {
  if (!name.starts_with(target_name)) return false;
  name.remove_prefix(target_name.size());
  if (!name.starts_with(kTemporaryMark)) return false;
  name.remove_prefix(kTemporaryMark.size());
  return name.size() == kTemporaryDigits &&
         std::ranges::all_of(name, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Temporary files of the target that a killed run left: what cannot be
// listed or removed stays, as nothing depends on its going. Only regular
// files are ours: a link or a folder of such a name was put there by hand.
void RemoveLeftTemporaries(FileSystem& fs, const std::string& target) {
  const std::string dir = Dir(target);
  auto names = fs.ReadDir(dir);
  if (!names) return;
  const std::string target_name = Base(target);
  for (const std::string& name : *names) {
    if (!IsTemporaryNameOf(name, target_name)) continue;
    const std::string path = Join({dir, name});
    if (fs.ReadLink(path)) continue;
    if (auto info = fs.Stat(path); info && info->IsRegular()) (void)fs.Remove(path);
  }
}

// Polls for the first while, then says what it waits for and blocks, or,
// when the wait can be stopped, goes on polling; a stop signal ends the
// process during either wait at once.
core::Status WaitForLock(File& lock, const std::string& target, std::ostream* waiting,
                         const std::atomic<bool>* stopped) {
  constexpr std::chrono::milliseconds kPoll{20};
  const auto quiet_until = std::chrono::steady_clock::now() + kQuietLockWait;
  for (bool told = false;;) {
    auto taken = lock.TryLock();
    if (!taken) return std::unexpected(taken.error());
    if (*taken) return core::Ok();
    if (stopped != nullptr && stopped->load()) return core::Fail(ErrLockWaitStopped);
    if (!told && std::chrono::steady_clock::now() >= quiet_until) {
      told = true;
      if (waiting != nullptr) {
        *waiting << fmt::format("Waiting for {}: another velquarin run holds its lock\n", EscapeControls(target));
        waiting->flush();
      }
      if (stopped == nullptr) return lock.Lock();
    }
    std::this_thread::sleep_for(kPoll);
  }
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

AtomicFile::AtomicFile(FileSystem& fs, std::string target, std::string temporary, FilePtr file)
    : fs_(&fs), target_(std::move(target)), temporary_(std::move(temporary)), file_(std::move(file)) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : fs_(other.fs_),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)),
      hold_(std::move(other.hold_)),
      removed_on_stop_(std::move(other.removed_on_stop_)),
      done_(std::exchange(other.done_, true)) {}

AtomicFile::~AtomicFile() { Discard(); }

core::Result<AtomicFile> AtomicFile::Create(FileSystem& fs, const std::string& path, mode_t perm) {
  return Make(fs, path, perm, /*prepared=*/false);
}

core::Result<AtomicFile> AtomicFile::Prepare(FileSystem& fs, const std::string& path, mode_t perm) {
  return Make(fs, path, perm, /*prepared=*/true);
}

core::Result<AtomicFile> AtomicFile::Make(FileSystem& fs, const std::string& path, mode_t perm, bool prepared) {
  // One of the process's own descriptors goes on where it stands, neither reopened nor emptied.
  auto held = OpenHeldDescriptor(fs, path);
  if (!held) return std::unexpected(held.error());
  if (*held) return AtomicFile(fs, path, "", std::move(*held));
  if (WrittenInPlace(fs, path)) {
    // A device or pipe ignores O_TRUNC; a regular file behind another process's descriptor is emptied first.
    auto file = fs.OpenFile(path, O_WRONLY | O_TRUNC | O_NOCTTY, 0);
    if (!file) return std::unexpected(file.error());
    return AtomicFile(fs, path, "", std::move(*file));
  }
  auto target = ResolveLinks(fs, path);
  if (!target) return std::unexpected(target.error());
  // From before the temporary file exists: a stop never leaves it behind. A
  // prepared file is held for no longer than it takes to register it.
  core::StopSignalHold hold;
  for (int attempt = 0;; ++attempt) {
    std::string temporary = TemporaryName(*target);
    // O_EXCL with O_CREAT also refuses a symbolic link, dangling or not.
    auto file = fs.OpenFile(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!file) {
      if (core::ErrnoOf(file.error()) == EEXIST && attempt + 1 < kNameAttempts) continue;
      return std::unexpected(file.error());
    }
    AtomicFile created(fs, *target, std::move(temporary), std::move(*file));
    if (prepared) {
      auto removed = core::RemovedOnStop::Register(created.temporary_);
      if (!removed) return std::unexpected(removed.error());
      created.removed_on_stop_.emplace(std::move(*removed));
    } else {
      created.hold_.emplace(std::move(hold));
    }
    // The creation mode passes through the umask; set the bits exactly.
    if (auto changed = created.file_->Chmod(perm); !changed) return std::unexpected(changed.error());
    return created;
  }
}

void AtomicFile::Hold() {
  if (done_ || temporary_.empty() || hold_) return;
  hold_.emplace();
  removed_on_stop_.reset();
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
  Hold();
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
  // Only once it is gone: a stop in between still removes it.
  removed_on_stop_.reset();
  hold_.reset();
}

core::Status AtomicFile::WriteAndCommit(std::string_view data) {
  if (auto written = Write(data); !written) return written;
  return Commit();
}

core::Status WriteFileAtomic(FileSystem& fs, const std::string& path, std::string_view data, mode_t perm) {
  auto file = AtomicFile::Create(fs, path, perm);
  if (!file) return std::unexpected(file.error());
  return file->WriteAndCommit(data);
}

core::Result<FilePtr> LockFile(FileSystem& fs, const std::string& path, std::ostream* waiting,
                               const std::atomic<bool>* stopped) {
  if (WrittenInPlace(fs, path)) return FilePtr{};
  auto target = ResolveLinks(fs, path);
  if (!target) return std::unexpected(target.error());
  auto file = fs.OpenFile(*target + ".lock", O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (!file) return std::unexpected(file.error());
  if (auto locked = WaitForLock(**file, *target, waiting, stopped); !locked) return std::unexpected(locked.error());
  RemoveLeftTemporaries(fs, *target);
  return std::move(*file);
}

mode_t PermOr(FileSystem& fs, const std::string& path, mode_t fallback) {
  auto info = fs.Stat(path);
  return info ? info->Perm() : fallback;
}

}  // namespace velquarin::util::fs
