/*
 * Builds the whole-file reads and writes on the virtual primitives. Each ReadAll hands ReadWhole a
 * reader for a File, for stdin's C stream or for another istream, and ReadWhole grows a string
 * chunk by chunk until the reader returns 0 or the limit is passed. ReadFile, WriteFile and Exists
 * are written once on Open, OpenFile and Stat, so every FileSystem shares them. The base
 * OpenDescriptor holds no descriptor.
 */
#include "util/fs/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include <fmt/format.h>

#include "core/os_error.hpp"

namespace velquarin::util::fs {
namespace {

// Whole mebibytes are shown as such, so the default limit of 64 << 20 bytes reads "64 MiB", while
// a limit of 1000 reads "1000 bytes".
std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes % kMiB == 0) return fmt::format("{} MiB", bytes / kMiB);
  return fmt::format("{} bytes", bytes);
}

// Reads through read(buffer) -> Result<size_t>, 0 at the end, until the end
// or past `limit`.
template <class ReadSome>
core::Result<std::string> ReadWhole(std::string_view name, std::size_t limit, ReadSome&& read) {
  std::string out;
  std::array<char, 65536> buffer{};
  for (;;) {
    // One byte beyond the limit tells a larger input from one of exactly that size.
    const std::size_t left = limit - out.size();
    // Example with limit 100 and 100 bytes already read: left is 0 and room is 1, so one more byte
    // proves the input too large, while a read of 0 ends with exactly 100 bytes. With more than 64
    // KiB left, the whole buffer is offered.
    const std::size_t room = left < buffer.size() ? left + 1 : buffer.size();
    auto n = read(std::span<char>(buffer.data(), room));
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    out.append(buffer.data(), *n);
    if (out.size() > limit) {
      const core::Error error = core::MakePathError("read", name, EFBIG);
      return std::unexpected(error.Rephrase(fmt::format("{} (more than {})", error.message(), SizeText(limit))));
    }
  }
}

core::Result<std::size_t> ReadStdio(std::FILE* file, std::span<char> buffer) {
  for (;;) {
    // errno is zeroed so that a stream error that sets no errno is reported as EIO, not as a stale
    // value.
    errno = 0;
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
    // Bytes read are returned even when an error followed them; the error flag stays set, so the
    // next call returns 0 bytes and reports it.
    if (n > 0 || !std::ferror(file)) return n;
    const int err = errno != 0 ? errno : EIO;
    if (err != EINTR) return std::unexpected(core::MakePathError("read", kStdinName, err));
    // An interrupted read left no end-of-file indicator to lose.
    std::clearerr(file);
  }
}

core::Result<std::size_t> ReadStream(std::istream& in, std::span<char> buffer) {
  in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  const auto n = static_cast<std::size_t>(in.gcount());
  // Only a bad stream with nothing read is an error; a short count at the end is returned, and the
  // next read yields 0, which ends ReadWhole.
  if (n == 0 && in.bad()) return std::unexpected(core::MakePathError("read", kStdinName, EIO));
  return n;
}

}  // namespace

bool FileInfo::IsDir() const { return S_ISDIR(Mode); }
bool FileInfo::IsRegular() const { return S_ISREG(Mode); }

core::Result<std::string> ReadAll(File& file, std::size_t limit) {
  return ReadWhole(file.Name(), limit, [&](std::span<char> buffer) { return file.Read(buffer); });
}

core::Result<std::string> ReadAll(std::istream& in, std::size_t limit) {
  // std::cin reads through stdin's buffer (the standard streams are synchronised
  // with C's), so reading stdin itself continues where std::cin stopped.
  if (in.rdbuf() == std::cin.rdbuf()) {
    return ReadWhole(kStdinName, limit, [](std::span<char> buffer) { return ReadStdio(stdin, buffer); });
  }
  return ReadWhole(kStdinName, limit, [&](std::span<char> buffer) { return ReadStream(in, buffer); });
}

core::Result<std::string> FileSystem::ReadFile(const std::string& path) {
  auto file = Open(path);
  if (!file) return std::unexpected(file.error());
  // The file is closed by its destructor when this returns, so a failure to close is not reported
  // on reading.
  return ReadAll(**file);
}

core::Status FileSystem::WriteFile(const std::string& path, std::string_view data, mode_t perm) {
  auto file = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, perm);
  if (!file) return std::unexpected(file.error());
  // On a failed write the FilePtr's destructor closes the file; otherwise Close's result is
  // returned, so a failure to close is not lost.
  if (auto written = (*file)->Write(data); !written) return written;
  return (*file)->Close();
}

// A null FilePtr rather than an error lets OpenHeldDescriptor fall back to writing the path as any
// other.
core::Result<FilePtr> FileSystem::OpenDescriptor(int /*fd*/, const std::string& /*name*/) { return FilePtr{}; }

core::Result<bool> FileSystem::Exists(const std::string& path) {
  auto info = Stat(path);
  if (info) return true;
  if (core::IsNotExist(info.error())) return false;
  return std::unexpected(info.error());
}

}  // namespace velquarin::util::fs
