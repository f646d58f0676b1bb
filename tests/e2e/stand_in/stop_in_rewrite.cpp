// Preloaded into the program (LD_PRELOAD): the first time the program syncs or
// renames one of its temporary files (a name holding ".tmp-"), at the step
// that VELQUARIN_STOP_AT names ("fsync" or "rename"), it is sent the signal
// numbered VELQUARIN_STOP_SIGNAL, as a user's kill arriving at that moment
// would be, and the call then goes on to the C library.

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsTemporary(const char* path) { return path != nullptr && std::strstr(path, ".tmp-") != nullptr; }

// Once, at the step asked for.
void StopAt(const char* step) {
  static bool sent = false;
  const char* at = std::getenv("VELQUARIN_STOP_AT");
  const char* signal = std::getenv("VELQUARIN_STOP_SIGNAL");
  if (sent || at == nullptr || signal == nullptr || std::strcmp(at, step) != 0) return;
  sent = true;
  ::kill(::getpid(), std::atoi(signal));
}

template <class Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
  static const auto next = Next<int (*)(int)>("fsync");
  char link[64];
  char name[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, name, sizeof name - 1);
  if (n > 0) {
    name[n] = '\0';
    if (IsTemporary(name)) StopAt("fsync");
  }
  return next(fd);
}

int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  if (IsTemporary(from)) StopAt("rename");
  return next(from, to);
}
}
