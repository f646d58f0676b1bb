#pragma once
// The stop signals (SIGINT, SIGTERM, SIGHUP) caught and counted instead of
// ending the test process, for tests of what holds them back.

#include <pthread.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <cstddef>

namespace velquarin::testing {

class CountedStops {
 public:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

  // From now on each stop signal delivered counts once; the count starts at 0.
  CountedStops() {
    delivered_ = 0;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      struct ::sigaction action {};
      action.sa_handler = [](int) { delivered_.fetch_add(1); };
      sigemptyset(&action.sa_mask);
      ::sigaction(kSignals[i], &action, &saved_[i]);
    }
  }
  CountedStops(const CountedStops&) = delete;
  CountedStops& operator=(const CountedStops&) = delete;
  // The handlers and this thread's mask as they were.
  ~CountedStops() {
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
  }

  [[nodiscard]] static int Delivered() { return delivered_.load(); }

  // Whether the signal is blocked in this thread, or pending for it.
  [[nodiscard]] static bool Blocked(int signal) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
  }
  [[nodiscard]] static bool Pending(int signal) {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, signal) == 1;
  }

 private:
  static inline std::atomic<int> delivered_{0};
  sigset_t mask_{};
  std::array<struct ::sigaction, kSignals.size()> saved_{};
};

}  // namespace velquarin::testing
