/*
 * Resolves files under the home directory and picks the first candidate path that names a regular
 * file.
 */
#include "appconfig/home.hpp"

#include "util/fs/path.hpp"

namespace velquarin::appconfig {

core::Result<std::string> HomeFilePath(const std::string& home, const std::string& name) {
  if (home.empty()) return core::Fail("$HOME is not defined");
  return util::fs::Join({home, ".velquarin", name});
}

std::optional<std::string> FirstRegularFile(util::fs::FileSystem& fs, std::initializer_list<std::string> candidates) {
  for (const std::string& path : candidates) {
    auto info = fs.Stat(path);
    // A failed Stat yields no info, so the loop moves on to the next candidate.
    if (info && info->IsRegular()) return path;
  }
  return std::nullopt;
}

}  // namespace velquarin::appconfig
