/*
 * Builds file-system errors whose message gives the operation, the path or paths and strerror's
 * text with a lowered first letter, each carrying a PathError cause so that ErrnoOf and IsNotExist
 * can read the errno back.
 */
#include "core/os_error.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace velquarin::core {

std::string ErrnoText(int err) {
  std::string text = std::strerror(err);
  // Keep acronyms such as "RFS specific error" as they are.
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      !std::isupper(static_cast<unsigned char>(text[1]))) {
    // Only a capital followed by a non-capital is lowered, so "Permission denied" becomes
    // "permission denied".
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

Error MakePathError(std::string_view op, std::string_view path, int err) {
  return Error::Of(PathError{std::string(op), std::string(path), err},
                   fmt::format("{} {}: {}", op, path, ErrnoText(err)));
}

Error MakeLinkError(std::string_view op, std::string_view from, std::string_view to, int err) {
  return Error::Of(PathError{std::string(op), std::string(from), err},
                   fmt::format("{} {} {}: {}", op, from, to, ErrnoText(err)));
}

int ErrnoOf(const Error& error) {
  const PathError* cause = error.As<PathError>();
  return cause != nullptr ? cause->Errno : 0;
}

// False for any error without a PathError cause, since ErrnoOf gives 0 there.
bool IsNotExist(const Error& error) { return ErrnoOf(error) == ENOENT; }

}  // namespace velquarin::core
