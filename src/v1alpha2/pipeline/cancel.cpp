#include "v1alpha2/pipeline/cancel.hpp"

#include <pthread.h>
#include <signal.h>

#include "core/os_error.hpp"

namespace velquarin::v1alpha2::pipeline {
namespace {

sigset_t SignalSet(const std::vector<int>& signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : signals) sigaddset(&set, signal);
  return set;
}

}  // namespace

CancelContext::CancelContext(Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  timer_ = std::jthread([this, deadline](std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // Returns early when the context is cancelled or going away.
    if (!changed_.wait_until(lock, stop, deadline, [this] { return flag_->load(); })) {
      if (!stop.stop_requested()) {
        lock.unlock();
        Cancel();
      }
    }
  });
}

void CancelContext::Cancel() {
  {
    std::lock_guard lock(mutex_);
    flag_->store(true);
  }
  changed_.notify_all();
}

bool CancelContext::Done() const { return flag_->load(); }

bool CancelContext::WaitFor(Clock::duration wait) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, wait, [this] { return flag_->load(); });
}

core::Status BlockSignals(const std::vector<int>& signals) {
  const sigset_t set = SignalSet(signals);
  if (const int err = pthread_sigmask(SIG_BLOCK, &set, nullptr); err != 0) {
    return core::Failf("pthread_sigmask: {}", core::ErrnoText(err));
  }
  return core::Ok();
}

void CancelOnSignals(const std::function<void()>& cancel, const std::vector<int>& signals) {
  const sigset_t set = SignalSet(signals);
  int received = 0;
  if (sigwait(&set, &received) == 0) cancel();
}

}  // namespace velquarin::v1alpha2::pipeline
