#pragma once
// The job-file upload body: a multipart form with the job details from the
// control plane's grant and the job file itself. Job files run to hundreds of
// megabytes, so the body is never held whole: the file is read while the body
// is sent.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "sdk/http/message.hpp"
#include "sdk/operation.hpp"

namespace velquarin::service::v1alpha2::pipeline {

inline constexpr std::string_view kUploadBoundary = "2f0377ce-9343-4925-97e4-40b322de7e65";
// The request's Content-Type encloses the boundary in double quotes.
inline const std::string kUploadContentType = "multipart/form-data; boundary=\"" + std::string(kUploadBoundary) + "\"";

// A job file opened for upload. Opening reads it once, in pieces, to make sure
// that no line of it would end its part of the upload body early; the upload
// reads it again while the body is sent.
class JobFile {
 public:
  // The path is opened as given. Refused: a path holding a line break (it
  // goes into a header), a file that cannot be opened or read ("open p: no
  // such file or directory", "read p: is a directory"), a file holding a
  // delimiter line of the upload boundary.
  static core::Result<std::shared_ptr<const JobFile>> Open(const std::string& path);
  ~JobFile();
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;

  [[nodiscard]] const std::string& Path() const { return path_; }
  [[nodiscard]] std::uint64_t Size() const { return size_; }
  // Up to buffer.size() bytes from offset. A file that ends early, or has
  // changed since it was opened once its last byte is read, is an error: what
  // was sent would not be the file.
  [[nodiscard]] core::Result<std::size_t> ReadAt(std::uint64_t offset, std::span<char> buffer) const;

 private:
  JobFile(int fd, std::string path, std::uint64_t size, struct timespec modified);
  [[nodiscard]] core::Status CheckUnchanged() const;

  int fd_;
  std::string path_;
  std::uint64_t size_;
  struct timespec modified_;
};

using JobFilePtr = std::shared_ptr<const JobFile>;

// What UploadFile hands to the body encoder; never serialised.
struct FileUploadRequest {
  std::string Parameters;  // the grant's request text
  std::string JobFile;     // the local path of the job file
  JobFilePtr Opened;       // the job file, when the caller opened it beforehand
};

// One part of a multipart form: its content is text, or a job file.
struct formPart {
  std::string fieldName;
  std::string contentDisposition;
  std::string contentType;
  std::string content;
  JobFilePtr file;  // when set, the content
};

// The request text as a JSON form field, unchanged.
core::Result<formPart> wrapStringAsJsonFormParameter(std::string_view fieldName, const std::string& text);

// The file as a form file named by its path. The path goes into a quoted
// header parameter: backslashes and double quotes are escaped.
core::Result<formPart> buildFormFile(std::string_view fieldName, JobFilePtr file);

// The parts, in order, between delimiters of the given boundary, as a body
// read while it is sent. A text part holding a delimiter line is refused (the
// receiver would cut it there); job files were checked when opened, against
// the upload boundary only.
core::Result<http::BodyStream> buildMultipartForm(const std::vector<formPart>& parts, std::string_view boundary);

// The body encoder of the upload operation: takes a FileUploadRequest.
core::Result<RequestBody> uploadFileMarshaller(const RequestValue& value);

}  // namespace velquarin::service::v1alpha2::pipeline
