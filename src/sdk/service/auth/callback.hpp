#pragma once
// What the local callback server of a login hands back: the cancellation it
// obeys and the queue on which it reports how it ended.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

#include "core/error.hpp"

namespace velquarin::service::auth {

// Ends a background operation when stop is requested through `stop` or when
// `deadline`, if set, has passed, whichever comes first. A default value never
// ends by itself.
struct CancelContext {
  std::stop_token stop;
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// A bounded queue of errors; its writer closes it when it has nothing more to say.
class ErrorQueue {
 public:
  explicit ErrorQueue(std::size_t capacity) : capacity_(capacity) {}

  // False, and the error is dropped, when the queue is full or closed.
  bool Push(core::Error error);
  void Close();

  // The next entry, waiting for one; nullopt once the queue is closed and empty.
  std::optional<core::Error> Receive();
  // Waits until Receive would not block; false when the time runs out first.
  bool WaitFor(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<core::Error> entries_;
  std::size_t capacity_;
  bool closed_ = false;
};

}  // namespace velquarin::service::auth
