#include "util/fs/descriptor_path.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/scratch_dir.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::util::fs {
namespace {

using testing::ScratchDir;

// The process's own descriptors by every name the kernel gives them, also at
// the end of links; another process's descriptors, other entries of /proc and
// names the kernel would not find are no descriptor of the process.
TEST(NamedDescriptorTest, NamesTheProcesssOwnDescriptorsOnly) {
  ScratchDir scratch;
  OsFileSystem fs;
  ScratchDir::Write("plain", "x");
  std::filesystem::create_symlink("/dev/fd/4", "link");
  std::filesystem::create_symlink("link", "chain");
  std::filesystem::create_symlink("/proc/self/fdinfo/4", "info");
  const std::string own = "/proc/" + std::to_string(::getpid());
  const std::string parent = "/proc/" + std::to_string(::getppid());
  const struct {
    std::string path;
    std::optional<int> fd;
  } cases[] = {
      {"/dev/fd/5", 5},
      {"/proc/self/fd/12", 12},
      {"/proc/thread-self/fd/0", 0},
      {own + "/fd/7", 7},
      {"/proc/self/fd/3/", 3},
      {"//dev/./fd/2", 2},
      {"link", 4},
      {"chain", 4},
      {parent + "/fd/1", std::nullopt},
      {"/proc/self/fd/01", std::nullopt},
      {"/proc/self/fd/-1", std::nullopt},
      {"/proc/self/fd/+1", std::nullopt},
      {"/proc/self/fd/1x", std::nullopt},
      {"/proc/self/fd/99999999999", std::nullopt},
      {"/proc/self/fd", std::nullopt},
      {"/proc/self/fdinfo/1", std::nullopt},
      {"info", std::nullopt},
      {"/dev/fd", std::nullopt},
      {"plain", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamedDescriptor(fs, c.path), c.fd) << c.path;
  }
}

}  // namespace
}  // namespace velquarin::util::fs
