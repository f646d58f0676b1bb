#pragma once
// Holding back the signals that stop a run (SIGINT, SIGTERM, SIGHUP) while a
// step runs that a stop must not cut in two: a file between its temporary
// copy and the rename, or a token answer the server has acted on that the
// auth file does not hold yet. A signal that arrives meanwhile takes effect,
// with whatever action it has, the moment the hold ends.

#include <signal.h>

namespace velquarin::core {

class StopSignalHold {
 public:
  // Blocks the stop signals in the calling thread, the one the program's
  // logic runs on; the mask found is kept to be put back.
  StopSignalHold();
  StopSignalHold(StopSignalHold&& other) noexcept;
  StopSignalHold& operator=(StopSignalHold&&) = delete;
  StopSignalHold(const StopSignalHold&) = delete;
  StopSignalHold& operator=(const StopSignalHold&) = delete;
  ~StopSignalHold() { Release(); }

  // Puts the mask found back, which delivers what was held back; later calls
  // do nothing. Call it on the thread that made the hold.
  void Release();

 private:
  sigset_t saved_{};
  bool held_ = false;
};

}  // namespace velquarin::core
