#pragma once
// Temporary directories on the real file system, for tests whose subject is
// what the operating system does (atomic replacement, locks, links, modes) or
// a program it runs. Tests of code that takes a file system use MemoryFs
// (support/memory_fs.hpp) instead.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace velquarin::testing {

// What a write into a file must leave of it: the kind of file, the file
// itself and a device's numbers.
struct FileIdentity {
  mode_t mode = 0;
  ino_t inode = 0;
  dev_t rdev = 0;

  bool operator==(const FileIdentity&) const = default;
};

// A fresh directory, removed with what it holds when the test ends; the
// process's working directory and environment stay as they are.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velquarin-XXXXXX").string();
    root = ::mkdtemp(pattern.data()) != nullptr ? pattern : throw std::runtime_error("mkdtemp failed");
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Writes a file (parents created) and returns its path.
  static std::string Write(const std::string& path, const std::string& content, mode_t perm = 0644) {
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    ::chmod(path.c_str(), perm);
    return path;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The names in a directory, sorted.
  static std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Temporary files of replaced files carry a random suffix: in a text naming
  // one it reads as "*".
  static std::string MaskTemporaryNames(const std::string& text) {
    static const std::regex kSuffix(R"(\.tmp-[0-9a-f]{16})");
    return std::regex_replace(text, kSuffix, ".tmp-*");
  }

  // Of the file that links at path lead to; all zero when there is none.
  static FileIdentity Identity(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? FileIdentity{st.st_mode, st.st_ino, st.st_rdev} : FileIdentity{};
  }

  static mode_t Perm(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  std::string root;
};

// A temporary directory a test works in: `work` is the process's working
// directory and `home` its HOME until the test ends. HOME is for the programs
// a test runs; the code under test takes its home directory as a value.
class ScratchDir : public TempDir {
 public:
  ScratchDir() : work(root + "/work"), home(root + "/home") {
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(home);
    old_cwd_ = std::filesystem::current_path();
    if (const char* h = std::getenv("HOME")) old_home_ = h;
    std::filesystem::current_path(work);
    ::setenv("HOME", home.c_str(), 1);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_cwd_);
    if (old_home_) {
      ::setenv("HOME", old_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

  std::string work, home;

 private:
  std::filesystem::path old_cwd_;
  std::optional<std::string> old_home_;
};

}  // namespace velquarin::testing
