#pragma once
// Replacing a file whole: readers see the old content or the new one, never a
// part, and a failed write leaves the old file as it was.

#include <string>
#include <string_view>

#include "util/fs/fs.hpp"

namespace velquarin::util::fs {

// Writes data to path + ".tmp", created fresh (a stale one is removed, a
// symbolic link there is never followed) with exactly perm, syncs it and
// renames it over path; a symbolic link at path is replaced, never written
// through. The directory must exist. On failure the temporary file is removed
// and path is untouched.
core::Status WriteFileAtomic(FileSystem& fs, const std::string& path, std::string_view data, mode_t perm);

// The permission bits of the file at path, or fallback when it cannot be read.
mode_t PermOr(FileSystem& fs, const std::string& path, mode_t fallback);

}  // namespace velquarin::util::fs
