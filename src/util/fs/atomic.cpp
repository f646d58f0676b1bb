#include "util/fs/atomic.hpp"

#include <fcntl.h>

#include "core/os_error.hpp"

namespace velquarin::util::fs {
namespace {

core::Status WriteAndSync(File& file, std::string_view data, mode_t perm) {
  // The creation mode passes through the umask; set the bits exactly.
  if (auto s = file.Chmod(perm); !s) return s;
  if (auto s = file.Write(data); !s) return s;
  if (auto s = file.Sync(); !s) return s;
  return file.Close();
}

}  // namespace

core::Status WriteFileAtomic(FileSystem& fs, const std::string& path, std::string_view data, mode_t perm) {
  const std::string tmp = path + ".tmp";
  if (auto removed = fs.Remove(tmp); !removed && !core::IsNotExist(removed.error())) return removed;
  // O_EXCL with O_CREAT also refuses a symbolic link, dangling or not.
  auto file = fs.OpenFile(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (!file) return std::unexpected(file.error());
  auto written = WriteAndSync(**file, data, perm);
  file->reset();
  if (written) written = fs.Rename(tmp, path);
  if (!written) (void)fs.Remove(tmp);  // our own file: never leave a part of it behind
  return written;
}

mode_t PermOr(FileSystem& fs, const std::string& path, mode_t fallback) {
  auto info = fs.Stat(path);
  return info ? info->Perm() : fallback;
}

}  // namespace velquarin::util::fs
