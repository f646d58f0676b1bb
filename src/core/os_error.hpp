#pragma once
// File-system errors read like "open p: no such file or directory": the
// operation, the path and the system's reason in lower case. The errno stays
// inspectable through the typed cause.

#include <string>
#include <string_view>

#include "core/error.hpp"

namespace velquarin::core {

struct PathError {
  std::string Op;
  std::string Path;
  int Errno = 0;
};

// The system's text for errno, first letter in lower case.
std::string ErrnoText(int err);

// "op path: reason", carrying a PathError.
Error MakePathError(std::string_view op, std::string_view path, int err);
// "op from to: reason", carrying a PathError whose Path is `from`.
Error MakeLinkError(std::string_view op, std::string_view from, std::string_view to, int err);

// The errno an error carries, 0 when it carries none.
int ErrnoOf(const Error& error);
bool IsNotExist(const Error& error);

}  // namespace velquarin::core
