#pragma once
// The stopwatch of an SQL preview: the time of the token request and the
// submit, the time to the first record, and the total time.

#include <chrono>

namespace velquarin::v1alpha2::pipeline {

class Stopwatch {
 public:
  virtual ~Stopwatch() = default;
  [[nodiscard]] virtual std::chrono::nanoseconds Elapsed() const = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
};

// Times spans of a monotonic clock; Elapsed is the sum of the finished spans
// plus the running one, 0 before the first Start.
class RealStopwatch final : public Stopwatch {
 public:
  using Clock = std::chrono::steady_clock;

  [[nodiscard]] std::chrono::nanoseconds Elapsed() const override;
  // Nothing while running: the span goes on.
  void Start() override;
  // Nothing while stopped.
  void Stop() override;

 private:
  bool running = false;
  Clock::time_point start{};  // the zero time until the first Start
  std::chrono::nanoseconds elapsed{0};
};

}  // namespace velquarin::v1alpha2::pipeline
