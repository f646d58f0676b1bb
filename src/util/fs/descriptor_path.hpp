#pragma once
// Paths by which the process's descriptors are reached: /dev/stdout is a link
// to /proc/self/fd/1, and /dev/fd is /proc/self/fd. Opening such a path again
// starts a new description of the file, with an offset of its own (and a
// truncation, when asked for), so writes through it would land over what the
// process writes through the descriptor. A descriptor the process holds is
// therefore written through as it stands.

#include <optional>
#include <string>

#include "core/error.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::util::fs {

// True when path, or a symbolic link on the way from it, is under /proc or
// /dev/fd: some process's descriptor by name, this one's or another's.
bool LeadsToDescriptorPath(FileSystem& fs, const std::string& path);

// The number of the process's own descriptor that path names, or a chain of
// symbolic links from it leads to: /dev/fd/N, /proc/self/fd/N,
// /proc/thread-self/fd/N or /proc/<own pid>/fd/N. None for every other path,
// whether or not the descriptor is open.
std::optional<int> NamedDescriptor(FileSystem& fs, const std::string& path);

// The descriptor path names, opened for writing through it (errors name it
// path). Null when path names none or one that is not open, which leaves
// path to be written as any other.
core::Result<FilePtr> OpenHeldDescriptor(FileSystem& fs, const std::string& path);

}  // namespace velquarin::util::fs
