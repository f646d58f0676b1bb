#pragma once
// Replacing a file whole: readers see the old content or the new one, never a
// part, and a failed write leaves the old file as it was. The new content goes
// to a temporary file with a name of its own beside the file, so that runs
// writing at the same time never share one, and is renamed over the file.
// Symbolic links at the path are followed to the file they end at, which is
// replaced while the links stay. Only a regular file (or a path with nothing
// yet) is replaced: a device, a named pipe, a socket or a link to one of the
// process's descriptors (/dev/stdout) is opened and written as it is, since a
// rename would put a regular file in its place; a descriptor the process holds
// is written through as it stands, so that its offset and what it held stay.
// A stop signal that arrives between the temporary file and the rename takes
// effect after the rename, unless the file was made ready ahead of a wait
// (Prepare): then a stop during the wait ends the run at once and the
// temporary file is removed with it.

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/stop_signals.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::util::fs {

// The file that symbolic links at the end of path lead to (a relative link
// from its own directory); path itself when it is no link. A link to a missing
// file leads to that file. More than 40 links in a row are refused.
core::Result<std::string> ResolveLinks(FileSystem& fs, const std::string& path);

// True when what is at path is written as it is rather than replaced: a
// device, a named pipe, a socket, or a link to one of the process's
// descriptors, whatever that leads to.
bool WrittenInPlace(FileSystem& fs, const std::string& path);

// The next content of a file, written to a fresh temporary file in the
// directory of the file's final target and renamed over the target by
// Commit, after which the directory is synced. Until then the target is
// untouched and the stop signals are held back; without Commit (a failed
// step included) the temporary file is removed. A target written in place
// is opened for writing instead, and Commit closes it.
class AtomicFile {
 public:
  // The temporary file is created with O_EXCL and O_NOFOLLOW, never through a
  // link and never reusing a file that exists, and gets exactly perm. The
  // target's directory must exist. A target written in place keeps its mode.
  static core::Result<AtomicFile> Create(FileSystem& fs, const std::string& path, mode_t perm);
  // As Create, for a content that is not there yet (a token answer still to
  // come): a failure to make the file is known before anything is asked for.
  // The stop signals are not held until Hold; a stop meanwhile ends the
  // process at once and removes the temporary file (core::RemovedOnStop).
  static core::Result<AtomicFile> Prepare(FileSystem& fs, const std::string& path, mode_t perm);
  // Holds the stop signals from now to the rename, or to the removal of the
  // temporary file; Commit holds them itself when this was not called.
  void Hold();

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  core::Status Write(std::string_view data);
  // Syncs and closes the temporary file and renames it over the target.
  core::Status Commit();
  // Write and Commit in one.
  core::Status WriteAndCommit(std::string_view data);

 private:
  AtomicFile(FileSystem& fs, std::string target, std::string temporary, FilePtr file);
  // Create and Prepare: a prepared file is registered for removal by a stop
  // instead of holding the stop signals.
  static core::Result<AtomicFile> Make(FileSystem& fs, const std::string& path, mode_t perm, bool prepared);
  void Discard();
  // The file the writes go to: the temporary one, or the target itself.
  [[nodiscard]] const std::string& Written() const;

  FileSystem* fs_;
  std::string target_;
  std::string temporary_;  // "" when the target is written in place
  FilePtr file_;
  std::optional<core::StopSignalHold> hold_;            // from the temporary file (or Hold) to the rename
  std::optional<core::RemovedOnStop> removed_on_stop_;  // prepared and not yet held
  bool done_ = false;
};

// Create, Write and Commit in one.
core::Status WriteFileAtomic(FileSystem& fs, const std::string& path, std::string_view data, mode_t perm);

// How long a run waits for a lock in silence before it says what it waits for.
inline constexpr std::chrono::milliseconds kQuietLockWait{1000};

// The lock that writers of one file hold while they read, change and replace
// it, taken on "<target>.lock" beside the file's final target: the file itself
// is replaced by every write, so a lock on it would be held on a file that is
// gone, while the lock file stays for every later writer. Held until the
// returned file is closed. None (nullptr) for a target written in place,
// which nothing replaces and beside which (in /dev) no lock file belongs.
// A wait longer than kQuietLockWait is told on `waiting` (nullptr: nowhere)
// in one line naming the file; nothing here holds the stop signals meanwhile,
// so that Ctrl-C ends the wait.
// A wait that another thread may call off (a preview's cancellation, which
// takes the stop signals for itself) watches `stopped` and ends with
// ErrLockWaitStopped once it is set.
// Every writer of a file so locked holds its lock: temporary files of the file
// found once it is taken were left by a run that was killed, and are removed.
core::Result<FilePtr> LockFile(FileSystem& fs, const std::string& path, std::ostream* waiting,
                               const std::atomic<bool>* stopped = nullptr);

inline const core::Error ErrLockWaitStopped = core::Error::Sentinel("the wait for a lock was called off");

// The permission bits of the file at path, or fallback when it cannot be read.
mode_t PermOr(FileSystem& fs, const std::string& path, mode_t fallback);

}  // namespace velquarin::util::fs
