#include "core/stop_signals.hpp"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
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

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// The holds of the process in one word, so that a handler and the end of the
// last hold never miss each other: the number of holds in the low bits, the
// stop signals deferred meanwhile above them, one bit each.
std::atomic<std::uint32_t> gHolds{0};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "changed in a signal handler");
constexpr std::uint32_t kHoldCount = 0xffff;

constexpr std::uint32_t DeferredBit(std::size_t index) { return std::uint32_t{1} << (16 + index); }

}  // namespace

StopSignalHold::StopSignalHold() {
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal : kStopSignals) sigaddset(&stops, signal);
  gHolds.fetch_add(1);
  held_ = true;
  (void)pthread_sigmask(SIG_BLOCK, &stops, &saved_);
}

StopSignalHold::StopSignalHold(StopSignalHold&& other) noexcept
    : saved_(other.saved_), held_(std::exchange(other.held_, false)) {}

void StopSignalHold::Release() {
  if (!std::exchange(held_, false)) return;
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  std::uint32_t state = gHolds.load();
  std::uint32_t next = 0;
  do {
    const std::uint32_t holds = (state & kHoldCount) - 1;
    // The last hold takes the deferred signals with it, to raise them.
    next = holds == 0 ? 0 : (state & ~kHoldCount) | holds;
  } while (!gHolds.compare_exchange_weak(state, next));
  if (next != 0) return;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    if ((state & DeferredBit(i)) != 0) ::raise(kStopSignals[i]);
  }
}

bool DeferStopSignal(int signal) noexcept {
  std::size_t index = 0;
  while (index < kStopSignals.size() && kStopSignals[index] != signal) ++index;
  if (index == kStopSignals.size()) return false;
  std::uint32_t state = gHolds.load();
  do {
    if ((state & kHoldCount) == 0) return false;
  } while (!gHolds.compare_exchange_weak(state, state | DeferredBit(index)));
  return true;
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
