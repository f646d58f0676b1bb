#include "appconfig/home.hpp"

#include <cstdlib>

#include "util/fs/path.hpp"

namespace velquarin::appconfig {

core::Result<std::string> UserHomeDir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return core::Fail("$HOME is not defined");
  return std::string(home);
}

core::Result<std::string> HomeFilePath(const std::string& name) {
  auto home = UserHomeDir();
  if (!home) return home;
  return util::fs::Join({*home, ".velquarin", name});
}

std::optional<std::string> FirstRegularFile(util::fs::FileSystem& fs, std::initializer_list<std::string> candidates) {
  for (const std::string& path : candidates) {
    auto info = fs.Stat(path);
    if (info && info->IsRegular()) return path;
  }
  return std::nullopt;
}

}  // namespace velquarin::appconfig
