#pragma once
// How an SQL preview is stopped: a cancellation context that becomes ready
// when it is cancelled (an interrupt or termination signal, through a watcher
// task) or when its time-out has passed. Requests that carry its flag are
// aborted the moment it becomes ready, not only at the next wait.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/error.hpp"
#include "sdk/http/message.hpp"

namespace velquarin::v1alpha2::pipeline {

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
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::jthread timer_;  // last: it stops and is joined before the rest goes away
};

// Blocks the signals in the calling thread, and so in every thread it starts
// afterwards: call it before any thread exists, so that only a watcher
// waiting for them receives them and their default action never runs.
core::Status BlockSignals(const std::vector<int>& signals);

// Waits for the first of the signals, which must be blocked in every thread,
// and calls cancel. The signals stay blocked afterwards: a second one does
// nothing at all.
void CancelOnSignals(const std::function<void()>& cancel, const std::vector<int>& signals);

}  // namespace velquarin::v1alpha2::pipeline
