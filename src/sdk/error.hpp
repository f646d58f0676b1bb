#pragma once
// Errors of the platform's API: an API error parsed from a response, and a
// response that no expected handler takes.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/time.hpp"

namespace velquarin {

struct Error {
  core::Time Time;
  std::string RequestId;
  int Code = 0;
  std::string Message;
  std::optional<std::map<std::string, std::string>> Details;

  [[nodiscard]] std::string String() const;
  [[nodiscard]] std::string ErrorText() const { return String(); }
  // True when err carries an API error equal to this one.
  [[nodiscard]] bool Is(const core::Error& err) const;
  [[nodiscard]] bool Equal(const Error& other) const;

  // The program's error value carrying this API error as its cause.
  [[nodiscard]] core::Error AsError() const { return core::Error::Of(*this, String()); }
};

struct UnsupportedResponseError {
  int StatusCode = 0;
  std::string ContentType;

  [[nodiscard]] std::string ErrorText() const;
  // True for another unsupported response with the same status.
  [[nodiscard]] bool Is(const core::Error& err) const;
  [[nodiscard]] core::Error AsError() const { return core::Error::Of(*this, ErrorText()); }
};

// The platform's generic error body, when the body is one: a JSON object with
// a text "message".
std::optional<Error> ParseGenericError(int statusCode, std::string_view body);

}  // namespace velquarin
