#include "core/stop_signals.hpp"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/os_error.hpp"

namespace velquarin::core {
namespace {

// Room for the files registered at once: a run makes one ready at a time.
constexpr int kSlots = 4;

// A slot is free, being written, or holds a path the handlers may remove.
enum SlotState : int { kFree, kWriting, kArmed };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX]{};
};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

std::array<Slot, kSlots> gSlots;

}  // namespace

StopSignalHold::StopSignalHold() {
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
  held_ = pthread_sigmask(SIG_BLOCK, &stops, &saved_) == 0;
}

StopSignalHold::StopSignalHold(StopSignalHold&& other) noexcept
    : saved_(other.saved_), held_(std::exchange(other.held_, false)) {}

void StopSignalHold::Release() {
  if (!std::exchange(held_, false)) return;
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

Result<RemovedOnStop> RemovedOnStop::Register(std::string_view path) {
  if (path.size() >= PATH_MAX) return std::unexpected(MakePathError("open", path, ENAMETOOLONG));
  if (path.empty() || path.find('\0') != std::string_view::npos) return Failf("{}: no name a stop could remove", path);
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = gSlots[static_cast<std::size_t>(i)];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kWriting)) continue;
    std::memcpy(slot.path, path.data(), path.size());
    slot.path[path.size()] = '\0';
    slot.state.store(kArmed);
    return RemovedOnStop(i);
  }
  return Failf("{}: too many files made ready at once", path);
}

RemovedOnStop::RemovedOnStop(RemovedOnStop&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

void RemovedOnStop::Release() {
  const int slot = std::exchange(slot_, -1);
  if (slot >= 0) gSlots[static_cast<std::size_t>(slot)].state.store(kFree);
}

void RemoveFilesRegisteredForStop() noexcept {
  for (Slot& slot : gSlots) {
    if (slot.state.load() == kArmed) ::unlink(slot.path);
  }
}

}  // namespace velquarin::core
