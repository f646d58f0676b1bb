#pragma once
// Where the configuration and auth files are looked for.

#include <initializer_list>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::appconfig {

// The home directory ($HOME) joined with ".velquarin" and name; an empty one
// (unset or empty) is "$HOME is not defined".
core::Result<std::string> HomeFilePath(const std::string& home, const std::string& name);

// The first candidate that is a regular file (a symbolic link to one counts);
// directories, missing paths and paths that cannot be examined are passed over.
std::optional<std::string> FirstRegularFile(util::fs::FileSystem& fs, std::initializer_list<std::string> candidates);

}  // namespace velquarin::appconfig
