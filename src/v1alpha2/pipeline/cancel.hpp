#pragma once
// How an SQL preview is stopped: a cancellation context that becomes ready
// when it is cancelled (an interrupt or termination signal, through a watcher
// task) or when its time-out has passed. Requests that carry its flag are
// aborted the moment it becomes ready, not only at the next wait.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/error.hpp"
#include "sdk/http/message.hpp"

namespace velquarin::v1alpha2::pipeline {

class SignalWatcher;

class CancelContext {
 public:
  using Clock = std::chrono::steady_clock;

  // Ready once Cancel is called or `timeout` has passed from now. The
  // time-out is kept by a task of its own, which the destructor ends.
  explicit CancelContext(Clock::duration timeout);
  CancelContext(const CancelContext&) = delete;
  CancelContext& operator=(const CancelContext&) = delete;

  void Cancel();
  [[nodiscard]] bool Done() const;
  // Waits until the context is ready or `wait` has passed, whichever comes
  // first; true when it is ready.
  bool WaitFor(Clock::duration wait);
  // Set when the context becomes ready; a request carrying it is aborted.
  [[nodiscard]] http::CancelFlag Flag() const { return flag_; }

 private:
  // The signal handler sets the flag itself, so that a system call the
  // signal interrupts already finds the context done.
  friend core::Result<std::unique_ptr<SignalWatcher>> CancelOnSignals(CancelContext& ctx,
                                                                      const std::vector<int>& signals);

  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::jthread timer_;  // last: it stops and is joined before the rest goes away
};

// Watches for signals while it lives and turns the first one into
// cancellation: the watcher of one preview. Process state is left as found:
// the signals' handlers are restored and the thread is joined when it goes,
// and the mask of the thread that started it is never changed.
class SignalWatcher {
 public:
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;
  ~SignalWatcher();

 private:
  friend core::Result<std::unique_ptr<SignalWatcher>> CancelOnSignals(CancelContext& ctx,
                                                                      const std::vector<int>& signals);
  SignalWatcher() = default;
  void Watch();

  CancelContext* ctx_ = nullptr;
  std::vector<int> signals_;
  std::vector<struct ::sigaction> saved_;  // the handlers found, by signal
  pthread_t starter_{};
  bool kick_ = false;       // the starter can be interrupted by the first signal
  int wake_[2] = {-1, -1};  // the handler's pipe: read end, write end
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Starts a watcher on its own thread, which receives none of the signals
// itself. Until it is destroyed, each of the signals is routed to it instead
// of its usual action; the first cancels ctx, and later ones do nothing.
// After the first, the thread that called this is interrupted every so often,
// so that a system call it is blocked in (a write to an output nobody reads)
// returns. At most one watcher exists at a time; ctx outlives it.
core::Result<std::unique_ptr<SignalWatcher>> CancelOnSignals(CancelContext& ctx, const std::vector<int>& signals);

}  // namespace velquarin::v1alpha2::pipeline
