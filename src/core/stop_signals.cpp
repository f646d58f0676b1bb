#include "core/stop_signals.hpp"

#include <pthread.h>

#include <utility>

namespace velquarin::core {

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

}  // namespace velquarin::core
