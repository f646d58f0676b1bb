#include "util/fs/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>

#include "core/os_error.hpp"

namespace velquarin::util::fs {

bool FileInfo::IsDir() const { return S_ISDIR(Mode); }
bool FileInfo::IsRegular() const { return S_ISREG(Mode); }

core::Result<std::string> ReadAll(File& file) {
  std::string out;
  std::array<char, 16384> buffer{};
  for (;;) {
    auto n = file.Read(buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    out.append(buffer.data(), *n);
  }
}

core::Result<std::string> FileSystem::ReadFile(const std::string& path) {
  auto file = Open(path);
  if (!file) return std::unexpected(file.error());
  return ReadAll(**file);
}

core::Status FileSystem::WriteFile(const std::string& path, std::string_view data, mode_t perm) {
  auto file = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, perm);
  if (!file) return std::unexpected(file.error());
  if (auto written = (*file)->Write(data); !written) return written;
  return (*file)->Close();
}

core::Result<bool> FileSystem::Exists(const std::string& path) {
  auto info = Stat(path);
  if (info) return true;
  if (core::IsNotExist(info.error())) return false;
  return std::unexpected(info.error());
}

}  // namespace velquarin::util::fs
