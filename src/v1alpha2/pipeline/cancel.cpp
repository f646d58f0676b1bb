#include "v1alpha2/pipeline/cancel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "core/os_error.hpp"
#include "util/interrupts.hpp"

namespace velquarin::v1alpha2::pipeline {
namespace {

// Between two interruptions of the starter after the first signal.
constexpr std::chrono::milliseconds kKickInterval{100};
// What the watcher's own stop writes into the pipe; a signal writes its number.
constexpr char kStop = 0;

// What the handler may touch: the running watcher's context flag and the
// write end of its pipe (none: nullptr, -1), and how many handlers are using them.
std::atomic<std::atomic<bool>*> gCancelled{nullptr};
std::atomic<int> gWakeFd{-1};
std::atomic<int> gHandling{0};
std::atomic<bool> gWatching{false};

void OnWatchedSignal(int signal) {
  const int saved = errno;
  gHandling.fetch_add(1);
  // Once a signal has stopped the preview, later ones do nothing, also after
  // this handler has given way to the process's own again.
  util::SpendInterrupts();
  if (auto* cancelled = gCancelled.load(); cancelled != nullptr) cancelled->store(true);
  if (const int fd = gWakeFd.load(); fd >= 0) {
    const auto byte = static_cast<char>(signal);
    // A full pipe holds signals enough: this one is dropped.
    (void)!::write(fd, &byte, 1);
  }
  gHandling.fetch_sub(1);
  errno = saved;
}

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

core::Result<std::unique_ptr<SignalWatcher>> CancelOnSignals(CancelContext& ctx, const std::vector<int>& signals) {
  if (signals.empty()) return core::Fail("no signal to watch");
  if (gWatching.exchange(true)) return core::Fail("a signal watcher is running already");
  std::unique_ptr<SignalWatcher> watcher(new SignalWatcher());
  watcher->ctx_ = &ctx;
  watcher->signals_ = signals;
  watcher->starter_ = pthread_self();
  if (::pipe2(watcher->wake_, O_CLOEXEC | O_NONBLOCK) != 0) return core::Failf("pipe: {}", core::ErrnoText(errno));
  gCancelled.store(ctx.flag_.get());
  gWakeFd.store(watcher->wake_[1]);

  const sigset_t set = SignalSet(signals);
  sigset_t starterMask;
  pthread_sigmask(SIG_BLOCK, nullptr, &starterMask);
  watcher->kick_ = sigismember(&starterMask, signals.front()) == 0;
  for (const int signal : signals) {
    struct ::sigaction action {};
    action.sa_handler = OnWatchedSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a system call the signal interrupts returns.
    action.sa_flags = 0;
    struct ::sigaction found {};
    if (::sigaction(signal, &action, &found) != 0) return core::Failf("sigaction: {}", core::ErrnoText(errno));
    watcher->saved_.push_back(found);
  }

  // The thread starts with the signals blocked, so that they interrupt the
  // starter rather than the watcher's wait; the starter's mask is put back.
  if (const int err = pthread_sigmask(SIG_BLOCK, &set, &starterMask); err != 0) {
    return core::Failf("pthread_sigmask: {}", core::ErrnoText(err));
  }
  try {
    watcher->thread_ = std::thread([w = watcher.get()] { w->Watch(); });
  } catch (const std::system_error& e) {
    pthread_sigmask(SIG_SETMASK, &starterMask, nullptr);
    return core::Failf("starting the signal watcher: {}", e.what());
  }
  pthread_sigmask(SIG_SETMASK, &starterMask, nullptr);
  return watcher;
}

void SignalWatcher::Watch() {
  using Clock = std::chrono::steady_clock;
  bool cancelled = false;
  Clock::time_point nextKick;
  for (;;) {
    int timeout = -1;
    if (cancelled && kick_) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextKick - Clock::now()).count();
      timeout = static_cast<int>(std::max<std::int64_t>(left, 0));
    }
    pollfd wait{.fd = wake_[0], .events = POLLIN, .revents = 0};
    const int ready = ::poll(&wait, 1, timeout);
    if (stopping_.load()) return;
    bool signalled = false;
    if (ready > 0) {
      char bytes[64];
      for (ssize_t n; (n = ::read(wake_[0], bytes, sizeof bytes)) > 0;) {
        signalled = signalled || std::any_of(bytes, bytes + n, [](char b) { return b != kStop; });
      }
    }
    if (signalled && !cancelled) {
      cancelled = true;
      ctx_->Cancel();  // the handler has set the flag; this wakes who waits for it
      nextKick = Clock::now();
    }
    if (cancelled && kick_ && Clock::now() >= nextKick) {
      pthread_kill(starter_, signals_.front());
      nextKick = Clock::now() + kKickInterval;
    }
  }
}

SignalWatcher::~SignalWatcher() {
  if (thread_.joinable()) {
    stopping_.store(true);
    (void)!::write(wake_[1], &kStop, 1);  // when the pipe is full, the watcher wakes all the same
    thread_.join();
    // A kick sent before the join is delivered when this system call
    // returns, to the handler still in place.
    sigset_t pending;
    sigpending(&pending);
  }
  gWakeFd.store(-1);
  gCancelled.store(nullptr);
  for (std::size_t i = 0; i < saved_.size(); ++i) ::sigaction(signals_[i], &saved_[i], nullptr);
  // A handler that another thread is running is done with the pipe before it closes.
  while (gHandling.load() != 0) std::this_thread::yield();
  for (const int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
  gWatching.store(false);
}

}  // namespace velquarin::v1alpha2::pipeline
