#pragma once
// The job-file upload body: a multipart form with the job details from the
// control plane's grant and the job file itself, built whole in memory.

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "sdk/operation.hpp"

namespace velquarin::service::v1alpha2::pipeline {

inline constexpr std::string_view kUploadBoundary = "2f0377ce-9343-4925-97e4-40b322de7e65";
// The request's Content-Type encloses the boundary in double quotes.
inline const std::string kUploadContentType = "multipart/form-data; boundary=\"" + std::string(kUploadBoundary) + "\"";

// What UploadFile hands to the body encoder; never serialised.
struct FileUploadRequest {
  std::string Parameters;  // the grant's request text
  std::string JobFile;     // the local path of the job file
};

// One part of a multipart form.
struct formPart {
  std::string fieldName;
  std::string contentDisposition;
  std::string contentType;
  std::string content;
};

// The request text as a JSON form field, unchanged.
core::Result<formPart> wrapStringAsJsonFormParameter(std::string_view fieldName, const std::string& text);

// The file's bytes as a form file named by its path. The path goes into a
// quoted header parameter: backslashes and double quotes are escaped, and a
// path holding a line break is refused.
core::Result<formPart> buildFormFile(std::string_view fieldName, std::string_view path, std::string content);

// The parts, in order, between delimiters of the given boundary. A part whose
// content holds a delimiter line is refused: the receiver would cut it there.
core::Result<std::string> buildMultipartForm(const std::vector<formPart>& parts, std::string_view boundary);

// The whole file, read directly from the operating system; errors read like
// "open build/job.jar: no such file or directory".
core::Result<std::string> ReadJobFile(const std::string& path);

// The body encoder of the upload operation: takes a FileUploadRequest.
core::Result<std::string> uploadFileMarshaller(const RequestValue& value);

}  // namespace velquarin::service::v1alpha2::pipeline
