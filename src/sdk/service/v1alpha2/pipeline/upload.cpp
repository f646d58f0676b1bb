#include "sdk/service/v1alpha2/pipeline/upload.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "core/gotext.hpp"
#include "core/os_error.hpp"
#include "sdk/service/v1alpha2/common/marshallers.hpp"

namespace velquarin::service::v1alpha2::pipeline {
namespace {

std::string EscapeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

bool HoldsDelimiter(std::string_view content, std::string_view boundary) {
  const std::string dashes = fmt::format("--{}", boundary);
  // A part's content follows a line end, so a delimiter may open it.
  return content.starts_with(dashes) || content.find("\r\n" + dashes) != std::string_view::npos;
}

}  // namespace

core::Result<formPart> wrapStringAsJsonFormParameter(std::string_view fieldName, const std::string& text) {
  auto content = common::NoopStringMarshaller(RequestValue{.value = text, .json = nullptr});
  if (!content) return core::Fail(content.error());
  return formPart{.fieldName = std::string(fieldName),
                  .contentDisposition = fmt::format("form-data; name=\"{}\"", EscapeQuotes(fieldName)),
                  .contentType = "application/json",
                  .content = std::move(*content)};
}

core::Result<formPart> buildFormFile(std::string_view fieldName, std::string_view path, std::string content) {
  if (path.find_first_of("\r\n") != std::string_view::npos) {
    return core::Failf("job file name {} holds a line break", core::Quote(path));
  }
  return formPart{.fieldName = std::string(fieldName),
                  .contentDisposition = fmt::format("form-data; name=\"{}\"; filename=\"{}\"", EscapeQuotes(fieldName),
                                                    EscapeQuotes(path)),
                  .contentType = "application/octet-stream",
                  .content = std::move(content)};
}

core::Result<std::string> buildMultipartForm(const std::vector<formPart>& parts, std::string_view boundary) {
  std::string body;
  for (const formPart& part : parts) {
    if (HoldsDelimiter(part.content, boundary)) {
      return core::Failf("form part {} holds the multipart boundary", core::Quote(part.fieldName));
    }
    body += fmt::format("--{}\r\nContent-Disposition: {}\r\nContent-Type: {}\r\n\r\n", boundary,
                        part.contentDisposition, part.contentType);
    body += part.content;
    body += "\r\n";
  }
  body += fmt::format("--{}--\r\n", boundary);
  return body;
}

core::Result<std::string> ReadJobFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return core::Fail(core::MakePathError("open", path, errno));
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      return core::Fail(core::MakePathError("read", path, err));
    }
  }
  ::close(fd);  // a failed close loses nothing that was read
  return content;
}

core::Result<std::string> uploadFileMarshaller(const RequestValue& value) {
  const auto* request = std::any_cast<FileUploadRequest>(&value.value);
  if (request == nullptr) return core::Fail("could not handle source; not of type FileUploadRequest");
  if (request->JobFile.empty()) return core::Fail("must provide a file to upload");

  auto details = wrapStringAsJsonFormParameter("job_details", request->Parameters);
  if (!details) return core::Fail(details.error());
  auto content = ReadJobFile(request->JobFile);
  if (!content) return core::Fail(content.error());
  auto file = buildFormFile("job_file", request->JobFile, std::move(*content));
  if (!file) return core::Fail(file.error());
  return buildMultipartForm({std::move(*details), std::move(*file)}, kUploadBoundary);
}

}  // namespace velquarin::service::v1alpha2::pipeline
