#pragma once
// Holding back the signals that stop a run (SIGINT, SIGTERM, SIGHUP) while a
// step runs that a stop must not cut in two: a file between its temporary
// copy and the rename, or a token answer the server has acted on that the
// auth file does not hold yet. A signal that arrives meanwhile takes effect,
// with whatever action it has, the moment the hold ends. A file made ready
// ahead of a wait (a temporary file created before a token request, so that
// the answer is known to fit somewhere) is not held for: a stop during the
// wait ends the run at once, and the process's stop handlers remove the file
// first (RemovedOnStop).

#include <signal.h>

#include <string_view>

#include "core/error.hpp"

namespace velquarin::core {

class StopSignalHold {
 public:
  // Blocks the stop signals in the calling thread, the one the program's
  // logic runs on; the mask found is kept to be put back. A stop signal that
  // another thread takes meanwhile (a preview's watcher and timer, a resolver
  // of the transport library) reaches the process's handlers, which defer it
  // to the end of the hold (DeferStopSignal).
  StopSignalHold();
  StopSignalHold(StopSignalHold&& other) noexcept;
  StopSignalHold& operator=(StopSignalHold&&) = delete;
  StopSignalHold(const StopSignalHold&) = delete;
  StopSignalHold& operator=(const StopSignalHold&) = delete;
  ~StopSignalHold() { Release(); }

  // Puts the mask found back, which delivers what was held back, and raises
  // in this thread what other threads deferred, once no hold is left; later
  // calls do nothing. Call it on the thread that made the hold.
  void Release();

 private:
  sigset_t saved_{};
  bool held_ = false;
};

// A file that a stop ending the process removes, from Register until this
// goes or is released. Only a few are registered at a time.
class RemovedOnStop {
 public:
  // A path too long for the stop handlers' room, or no room left, is an error.
  static Result<RemovedOnStop> Register(std::string_view path);
  RemovedOnStop(RemovedOnStop&& other) noexcept;
  RemovedOnStop& operator=(RemovedOnStop&&) = delete;
  RemovedOnStop(const RemovedOnStop&) = delete;
  RemovedOnStop& operator=(const RemovedOnStop&) = delete;
  ~RemovedOnStop() { Release(); }

  // From now on a stop leaves the file alone; later calls do nothing.
  void Release();

 private:
  explicit RemovedOnStop(int slot) : slot_(slot) {}
  int slot_ = -1;
};

// For the process's stop handlers: true when a hold lasts in some thread, in
// which case the signal is noted, raised again when the last hold ends, and
// the handler does nothing more now. Safe in a signal handler.
bool DeferStopSignal(int signal) noexcept;

// Removes every registered file. Safe in a signal handler: the process's
// stop handlers call it before the signal ends the process.
void RemoveFilesRegisteredForStop() noexcept;

}  // namespace velquarin::core
