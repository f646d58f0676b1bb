#pragma once
// A temporary directory for one test: a working directory and a home
// directory inside it. The process's working directory and HOME point into it
// until the test ends; HOME for the programs a test runs, since the code
// under test takes its home directory as a value.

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

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velquarin-XXXXXX").string();
    root = ::mkdtemp(pattern.data()) != nullptr ? pattern : throw std::runtime_error("mkdtemp failed");
    work = root + "/work";
    home = root + "/home";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(home);
    old_cwd_ = std::filesystem::current_path();
    if (const char* h = std::getenv("HOME")) old_home_ = h;
    std::filesystem::current_path(work);
    ::setenv("HOME", home.c_str(), 1);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    std::filesystem::current_path(old_cwd_);
    if (old_home_) {
      ::setenv("HOME", old_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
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

  static mode_t Perm(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  std::string root, work, home;

 private:
  std::filesystem::path old_cwd_;
  std::optional<std::string> old_home_;
};

}  // namespace velquarin::testing
