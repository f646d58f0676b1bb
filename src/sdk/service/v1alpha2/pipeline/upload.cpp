/*
 * Builds the streamed multipart body of the job-file upload and the JobFile handle that body reads
 * from. JobFile::Open checks the path, opens and stats the file, and refuses anything but a
 * regular file. It then reads the file once through DelimiterScanner and refuses content that
 * holds the boundary delimiter. uploadFileMarshaller assembles a JSON job_details part and a
 * job_file part. buildMultipartForm turns them into segments of fixed text and file stretches,
 * whose total size is known up front, served at any offset by a read callback. Each read that
 * reaches the file's last byte re-stats it, so a file changed after Open fails the send.
 */
#include "sdk/service/v1alpha2/pipeline/upload.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "core/gotext.hpp"
#include "core/os_error.hpp"
#include "sdk/service/v1alpha2/common/marshallers.hpp"

namespace velquarin::service::v1alpha2::pipeline {
namespace {

// Open scans the file 1 MiB at a time (1 << 20 bytes).
constexpr std::size_t kScanPiece = std::size_t{1} << 20;

std::string EscapeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A backslash is put before each backslash and double quote: a"b becomes a\"b, and a\b becomes
    // a\\b.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// Finds a delimiter of the boundary in a part's content fed piece by piece.
// The content follows a line end in the body, so a delimiter may open it.
class DelimiterScanner {
 public:
  // The delimiter is CRLF, two dashes and the boundary. The tail starts as CRLF because the
  // content follows the line end of the part headers, so content that opens with "--" and the
  // boundary is still caught.
  explicit DelimiterScanner(std::string_view boundary) : delimiter_(fmt::format("\r\n--{}", boundary)), tail_("\r\n") {}

  // True once a delimiter has been seen.
  bool Feed(std::string_view piece) {
    // Once a delimiter has been found, later pieces are ignored; an empty piece changes nothing.
    if (found_ || piece.empty()) return found_;
    // Only a delimiter that straddles the previous piece needs its tail.
    std::string joined = tail_;
    // Only the first delimiter-length bytes of the piece are joined to the tail. Any match that
    // straddles two pieces starts in the tail, so it ends within that prefix.
    joined.append(piece.substr(0, std::min(piece.size(), delimiter_.size())));
    // The second search catches a match that lies wholly inside the piece.
    found_ = joined.find(delimiter_) != std::string::npos || piece.find(delimiter_) != std::string_view::npos;
    // Keeping one byte less than the delimiter is enough, since a straddling match has at least
    // one byte in the next piece; for a 10-byte delimiter, 9 bytes are kept.
    const std::size_t keep = delimiter_.size() - 1;
    if (piece.size() >= keep) {
      tail_.assign(piece.substr(piece.size() - keep));
    } else {
      // A short piece is appended to the old tail, which is then trimmed from the front, so the
      // tail always holds the last bytes seen across pieces.
      tail_.append(piece);
      if (tail_.size() > keep) tail_.erase(0, tail_.size() - keep);
    }
    return found_;
  }

 private:
  std::string delimiter_;
  std::string tail_;
  bool found_ = false;
};

// A one-shot check for text held whole in memory, with the same leading line end assumed.
bool HoldsDelimiter(std::string_view content, std::string_view boundary) {
  return DelimiterScanner(boundary).Feed(content);
}

// Modification times must match to the nanosecond.
bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Some bytes of the body: text, or a stretch of a job file.
struct Segment {
  std::string text;
  JobFilePtr file;

  // A file segment's size is the size recorded at Open, not a fresh stat.
  [[nodiscard]] std::uint64_t Size() const { return file ? file->Size() : text.size(); }
};

}  // namespace

core::Result<std::shared_ptr<const JobFile>> JobFile::Open(const std::string& path) {
  // CR or LF anywhere in the path is refused, since the path is written into the filename
  // parameter of a part header.
  if (path.find_first_of("\r\n") != std::string::npos) {
    return core::Failf("job file name {} holds a line break", core::Quote(path));
  }
  // Non-blocking, so that a named pipe is refused below instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return core::Fail(core::MakePathError("open", path, errno));
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    // errno is saved before close, which may overwrite it.
    const int err = errno;
    ::close(fd);
    return core::Fail(core::MakePathError("stat", path, err));
  }
  // The body announces its length and may be sent twice (a redirect): only a
  // regular file keeps both.
  if (S_ISDIR(before.st_mode)) {
    ::close(fd);
    // A directory is reported as a read error with EISDIR, so its message reads like the other
    // path errors.
    return core::Fail(core::MakePathError("read", path, EISDIR));
  }
  if (!S_ISREG(before.st_mode)) {
    ::close(fd);
    return core::Failf("job file {} is not a regular file", core::Quote(path));
  }
  // The JobFile owns the descriptor from here on, whatever follows.
  std::shared_ptr<const JobFile> file(
      new JobFile(fd, path, static_cast<std::uint64_t>(before.st_size), before.st_mtim));

  DelimiterScanner scanner(kUploadBoundary);
  // One buffer of kScanPiece bytes is reused for every piece.
  std::string piece(kScanPiece, '\0');
  std::uint64_t offset = 0;
  for (;;) {
    // ReadAt stops at the recorded size, and reading the last byte checks that the file is
    // unchanged, so Open fails if the file changes during this scan.
    auto n = file->ReadAt(offset, piece);
    if (!n) return core::Fail(n.error());
    // Zero bytes means the recorded size was reached; an empty file breaks out at once and passes.
    if (*n == 0) break;
    // Only the bytes actually read are fed to the scanner.
    if (scanner.Feed(std::string_view(piece.data(), *n))) {
      return core::Failf("job file {} holds the multipart boundary", core::Quote(path));
    }
    offset += *n;
  }
  return file;
}

JobFile::JobFile(int fd, std::string path, std::uint64_t size, struct timespec modified)
    : fd_(fd), path_(std::move(path)), size_(size), modified_(modified) {}

JobFile::~JobFile() { ::close(fd_); }  // a failed close loses nothing: the file was only read

core::Status JobFile::CheckUnchanged() const {
  struct stat now {};
  if (::fstat(fd_, &now) != 0) return core::Fail(core::MakePathError("stat", path_, errno));
  // Both the size and the modification time must still equal what Open recorded.
  if (static_cast<std::uint64_t>(now.st_size) != size_ || !SameTime(now.st_mtim, modified_)) {
    return core::Failf("job file {} changed while it was being sent", core::Quote(path_));
  }
  return core::Ok();
}

core::Result<std::size_t> JobFile::ReadAt(std::uint64_t offset, std::span<char> buffer) const {
  // An offset at or past the recorded size reads nothing, without touching the descriptor.
  if (offset >= size_) return std::size_t{0};
  // Reads are capped at the recorded size, so bytes appended after Open are never sent: size 100,
  // offset 90 and a 64-byte buffer give want 10.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size_ - offset));
  std::size_t got = 0;
  while (got < want) {
    // pread leaves the descriptor's file offset alone, so reads at different offsets do not
    // disturb one another.
    const ssize_t n = ::pread(fd_, buffer.data() + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      // An interrupted read is retried.
      if (errno == EINTR) continue;
      return core::Fail(core::MakePathError("read", path_, errno));
    }
    // An end of file before the recorded size means the file shrank.
    if (n == 0) return core::Failf("job file {} changed while it was being sent", core::Quote(path_));
    got += static_cast<std::size_t>(n);
  }
  // The unchanged check runs only when this read reaches the last byte, which is once per full
  // pass over the file.
  if (offset + got == size_) {
    if (auto unchanged = CheckUnchanged(); !unchanged) return core::Fail(unchanged.error());
  }
  return got;
}

core::Result<formPart> wrapStringAsJsonFormParameter(std::string_view fieldName, const std::string& text) {
  // The text goes through the no-op string marshaller, and its result becomes the part content.
  auto content = common::NoopStringMarshaller(RequestValue{.value = text, .json = nullptr});
  if (!content) return core::Fail(content.error());
  return formPart{.fieldName = std::string(fieldName),
                  .contentDisposition = fmt::format("form-data; name=\"{}\"", EscapeQuotes(fieldName)),
                  .contentType = "application/json",
                  .content = std::move(*content),
                  .file = nullptr};
}

core::Result<formPart> buildFormFile(std::string_view fieldName, JobFilePtr file) {
  // file must not be null. The disposition reads its path before the pointer is moved into .file,
  // since designated initializers are evaluated in order.
  return formPart{.fieldName = std::string(fieldName),
                  .contentDisposition = fmt::format("form-data; name=\"{}\"; filename=\"{}\"", EscapeQuotes(fieldName),
                                                    EscapeQuotes(file->Path())),
                  .contentType = "application/octet-stream",
                  .content = {},
                  .file = std::move(file)};
}

core::Result<http::BodyStream> buildMultipartForm(const std::vector<formPart>& parts, std::string_view boundary) {
  std::vector<Segment> segments;
  std::string text;
  for (const formPart& part : parts) {
    // A file part passes only with the upload boundary, the one Open scanned against; a text part
    // is scanned here against whatever boundary is given.
    if (part.file ? boundary != kUploadBoundary : HoldsDelimiter(part.content, boundary)) {
      return core::Failf("form part {} holds the multipart boundary", core::Quote(part.fieldName));
    }
    text += fmt::format("--{}\r\nContent-Disposition: {}\r\nContent-Type: {}\r\n\r\n", boundary,
                        part.contentDisposition, part.contentType);
    if (part.file) {
      // The text gathered so far is closed into its own segment ahead of the file segment, and the
      // text then restarts empty.
      segments.push_back({std::move(text), nullptr});
      segments.push_back({{}, part.file});
      text.clear();
    } else {
      text += part.content;
    }
    // This CRLF ends the part's content and is also the line end that the next delimiter follows.
    text += "\r\n";
  }
  // The closing delimiter carries two trailing dashes.
  text += fmt::format("--{}--\r\n", boundary);
  segments.push_back({std::move(text), nullptr});

  // The total size is known before anything is read: 200 bytes of text, a 1000-byte file and 60
  // bytes of text give 1260.
  std::uint64_t size = 0;
  for (const Segment& segment : segments) size += segment.Size();
  // The callback owns the segments and, through them, shares each JobFile, so the body stays
  // readable after this function returns.
  auto read = [segments = std::move(segments)](std::uint64_t offset,
                                               std::span<char> buffer) -> core::Result<std::size_t> {
    std::size_t filled = 0;
    std::uint64_t start = 0;  // of the current segment in the body
    for (const Segment& segment : segments) {
      const std::uint64_t end = start + segment.Size();
      // Bytes are copied from this segment while the next wanted byte falls inside it; segments
      // that lie wholly before or after that byte are skipped.
      while (filled < buffer.size() && offset + filled >= start && offset + filled < end) {
        const std::uint64_t at = offset + filled - start;
        const auto room = buffer.subspan(filled);
        if (segment.file) {
          // A file stretch is read straight from the file at the offset relative to the segment's
          // start.
          auto n = segment.file->ReadAt(at, room);
          if (!n) return core::Fail(n.error());
          filled += *n;
        } else {
          const std::size_t n = std::min<std::uint64_t>(room.size(), segment.text.size() - at);
          std::copy_n(segment.text.data() + at, n, room.data());
          filled += n;
        }
      }
      start = end;
    }
    // Fewer bytes than the buffer holds means the body's end was reached; an offset past the end
    // yields zero.
    return filled;
  };
  return http::BodyStream{.size = size, .read = std::move(read)};
}

core::Result<RequestBody> uploadFileMarshaller(const RequestValue& value) {
  // any_cast on a pointer yields null when the value holds any other type.
  const auto* request = std::any_cast<FileUploadRequest>(&value.value);
  if (request == nullptr) return core::Fail("could not handle source; not of type FileUploadRequest");
  // An empty path is refused even when Opened is set.
  if (request->JobFile.empty()) return core::Fail("must provide a file to upload");

  auto details = wrapStringAsJsonFormParameter("job_details", request->Parameters);
  if (!details) return core::Fail(details.error());
  JobFilePtr opened = request->Opened;
  // The file is opened, and scanned, here only when the caller has not opened it beforehand.
  if (!opened) {
    auto file = JobFile::Open(request->JobFile);
    if (!file) return core::Fail(file.error());
    opened = std::move(*file);
  }
  auto file = buildFormFile("job_file", std::move(opened));
  if (!file) return core::Fail(file.error());
  // job_details comes first and job_file second.
  auto body = buildMultipartForm({std::move(*details), std::move(*file)}, kUploadBoundary);
  if (!body) return core::Fail(body.error());
  return RequestBody(std::move(*body));
}

}  // namespace velquarin::service::v1alpha2::pipeline
