#pragma once
// Libraries opened on first use with dlopen rather than linked: a linked
// library is mapped and relocated in every run, also in those that never
// call it (--version, --help, completion).

#include <string>

#include "core/error.hpp"

namespace velquarin::core {

// The library, opened for the rest of the process, or why it could not be.
Result<void*> OpenSharedLibrary(const char* soname);

// The address of `name` in the library, or nullptr.
void* LookUpSymbol(void* handle, const char* name);

// Looks `name` up in `handle`; the first name that is missing is kept in
// `missing`, so that a whole table can be resolved before one check.
template <class Fn>
void ResolveSymbol(void* handle, const char* name, Fn& fn, std::string& missing) {
  fn = reinterpret_cast<Fn>(LookUpSymbol(handle, name));
  if (fn == nullptr && missing.empty()) missing = name;
}

}  // namespace velquarin::core
