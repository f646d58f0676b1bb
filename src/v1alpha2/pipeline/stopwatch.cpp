/*
 * Sums spans of the steady clock: Start opens a span, Stop adds it to elapsed, and Elapsed also
 * counts the open span while running.
 */
#include "v1alpha2/pipeline/stopwatch.hpp"

namespace velquarin::v1alpha2::pipeline {

std::chrono::nanoseconds RealStopwatch::Elapsed() const {
  if (start == Clock::time_point{}) return std::chrono::nanoseconds{0};
  if (running) return Clock::now() - start + elapsed;
  return elapsed;
}

void RealStopwatch::Start() {
  if (running) return;
  running = true;
  start = Clock::now();
}

void RealStopwatch::Stop() {
  if (!running) return;
  elapsed += Clock::now() - start;
  running = false;
}

}  // namespace velquarin::v1alpha2::pipeline
