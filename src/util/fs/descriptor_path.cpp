#include "util/fs/descriptor_path.hpp"

#include <unistd.h>

#include <array>
#include <charconv>
#include <string_view>

#include "util/fs/path.hpp"

namespace velquarin::util::fs {
namespace {

// The first path on the chain of symbolic links from path (path included)
// for which found holds; none when the chain ends first. A path found is not
// read as a link: /proc/self/fd/1 would lead to the file behind it.
template <typename Found>
std::optional<std::string> FirstOnLinks(FileSystem& fs, const std::string& path, Found found) {
  std::string current = path;
  for (int followed = 0; followed <= kMaxLinks; ++followed) {
    if (found(current)) return current;
    auto text = fs.ReadLink(current);
    if (!text) return std::nullopt;
    current = LinkTarget(current, *text);
  }
  return std::nullopt;
}

bool IsDescriptorPath(const std::string& path) {
  const std::string clean = Clean(path);
  return clean.starts_with("/proc/") || clean.starts_with("/dev/fd/");
}

// N of a descriptor directory's entry "N", written as the kernel names it:
// digits without a leading zero.
std::optional<int> EntryNumber(std::string_view entry) {
  if (entry.empty() || (entry.front() == '0' && entry.size() > 1) || entry.front() < '0' || entry.front() > '9')
    return std::nullopt;
  int fd = 0;
  const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), fd);
  if (error != std::errc() || end != entry.data() + entry.size()) return std::nullopt;
  return fd;
}

std::optional<int> OwnDescriptorNumber(const std::string& path) {
  const std::string clean = Clean(path);
  const std::string ownDir = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string_view dir :
       std::array<std::string_view, 4>{"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/", ownDir}) {
    if (clean.starts_with(dir)) return EntryNumber(std::string_view(clean).substr(dir.size()));
  }
  return std::nullopt;
}

}  // namespace

bool LeadsToDescriptorPath(FileSystem& fs, const std::string& path) {
  return FirstOnLinks(fs, path, IsDescriptorPath).has_value();
}

std::optional<int> NamedDescriptor(FileSystem& fs, const std::string& path) {
  const auto found = FirstOnLinks(fs, path, [](const std::string& p) { return OwnDescriptorNumber(p).has_value(); });
  if (!found) return std::nullopt;
  return OwnDescriptorNumber(*found);
}

core::Result<FilePtr> OpenHeldDescriptor(FileSystem& fs, const std::string& path) {
  const auto fd = NamedDescriptor(fs, path);
  if (!fd) return FilePtr{};
  return fs.OpenDescriptor(*fd, path);
}

}  // namespace velquarin::util::fs
