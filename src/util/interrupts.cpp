#include "util/interrupts.hpp"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "core/os_error.hpp"
#include "core/stop_signals.hpp"

namespace velquarin::util {
namespace {

std::atomic<bool> gSpent{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

void OnStop(int signal) {
  if (signal != SIGHUP && gSpent.load()) return;
  // Taken by a thread other than the one holding the stop signals back: it
  // waits for the hold's end like the ones held.
  if (core::DeferStopSignal(signal)) return;
  core::RemoveFilesRegisteredForStop();
  // The usual effect: the signal is blocked while this runs, so it arrives
  // again with the default action the moment the handler returns.
  struct ::sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

}  // namespace

core::Status InstallInterruptHandlers() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct ::sigaction found {};
    if (::sigaction(signal, nullptr, &found) != 0) return core::Failf("sigaction: {}", core::ErrnoText(errno));
    // A signal the process was started to ignore (a background job) stays ignored.
    if (found.sa_handler == SIG_IGN) continue;
    struct ::sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(signal, &action, nullptr) != 0) return core::Failf("sigaction: {}", core::ErrnoText(errno));
  }
  return core::Ok();
}

void SpendInterrupts() { gSpent.store(true); }

}  // namespace velquarin::util
