/*
 * Opens libraries with dlopen and finds symbols with dlsym, turning a failed load into an error
 * carrying dlerror's reason.
 */
#include "core/shared_library.hpp"

#include <dlfcn.h>

namespace velquarin::core {

Result<void*> OpenSharedLibrary(const char* soname) {
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return Failf("cannot load {}: {}", soname, reason != nullptr ? reason : "unknown error");
  }
  return handle;
}

void* LookUpSymbol(void* handle, const char* name) { return dlsym(handle, name); }

}  // namespace velquarin::core
