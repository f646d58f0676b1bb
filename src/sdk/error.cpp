/*
 * Formats, compares and parses the platform's API errors. ParseGenericError first bounds a
 * response body, then parses it as JSON without exceptions, and fills an Error from its message,
 * request id, time and text-valued details.
 */
#include "sdk/error.hpp"

#include <new>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/gotext.hpp"
#include "sdk/answer_limits.hpp"

namespace velquarin {

std::string Error::String() const {
  std::string details;
  if (Details && !Details->empty()) {
    std::string members;
    bool first = true;
    // Details come out in the map's key order, so the text is stable: {"b":"2","a":"1"} gives the
    // members "a: 1, b: 2".
    for (const auto& [name, value] : *Details) {
      if (!first) members += ", ";
      members += name + ": " + value;
      first = false;
    }
    details = " { " + core::OutsideText(members) + " }";
  }
  // An empty message reads as, for example, "404: An error has occurred.".
  return fmt::format("{}: {}{}", Code, Message.empty() ? "An error has occurred." : core::OutsideText(Message),
                     details);
}

bool Error::Equal(const Error& other) const {
  if (this == &other) return true;
  // Absent details compare equal to an empty map, so a missing details object and an empty one
  // make no difference.
  static const std::map<std::string, std::string> kNone;
  const auto& mine = Details ? *Details : kNone;
  const auto& theirs = other.Details ? *other.Details : kNone;
  return Time.Equal(other.Time) && Code == other.Code && Message == other.Message && RequestId == other.RequestId &&
         mine == theirs;
}

bool Error::Is(const core::Error& err) const {
  const Error* other = err.As<Error>();
  return other != nullptr && Equal(*other);
}

std::string UnsupportedResponseError::ErrorText() const {
  return fmt::format("unsupported api response: {} ({}), content-type: {}", StatusCode, core::StatusText(StatusCode),
                     ContentType.empty() ? "(none)" : core::OutsideText(ContentType));
}

bool UnsupportedResponseError::Is(const core::Error& err) const {
  const auto* other = err.As<UnsupportedResponseError>();
  // Only the status is compared, so content types may differ.
  return other != nullptr && other->StatusCode == StatusCode;
}

namespace {

std::optional<Error> ParseErrorBody(int statusCode, std::string_view body) {
  const auto doc = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  // Invalid JSON, a non-object document, or a missing or non-text message means the body is not a
  // generic error.
  if (!doc.is_object()) return std::nullopt;
  const auto message = doc.find("message");
  if (message == doc.end() || !message->is_string()) return std::nullopt;
  Error error;
  error.Code = statusCode;
  error.Message = message->get<std::string>();
  if (const auto id = doc.find("request_id"); id != doc.end() && id->is_string()) {
    error.RequestId = id->get<std::string>();
  }
  auto time = doc.find("time");
  // "time" is preferred. "timestamp" is tried only when "time" is absent or null, and a time that
  // does not parse leaves Time at its default.
  if (time == doc.end() || time->is_null()) time = doc.find("timestamp");
  if (time != doc.end() && time->is_string()) {
    if (auto parsed = core::Time::ParseRFC3339(time->get<std::string>())) error.Time = *parsed;
  }
  if (const auto details = doc.find("details"); details != doc.end() && details->is_object()) {
    error.Details.emplace();
    for (const auto& [name, value] : details->items()) {
      // Non-text detail values are dropped, but an object holding only those still leaves Details
      // set and empty.
      if (value.is_string()) (*error.Details)[name] = value.get<std::string>();
    }
  }
  return error;
}

}  // namespace

std::optional<Error> ParseGenericError(int statusCode, std::string_view body) {
  // A body beyond the answer limits, or one that memory does not hold once
  // parsed, is no generic error body.
  if (ExceedsAnswerLimits(body)) return std::nullopt;
  try {
    return ParseErrorBody(statusCode, body);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace velquarin
