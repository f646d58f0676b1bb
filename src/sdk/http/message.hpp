#pragma once
// HTTP requests and responses as plain records. Bodies are bytes, except a
// request body too large to hold, which is read while it is sent.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"

namespace velquarin::http {

// Header fields in the order they were added. Names are sent as given and
// looked up without regard to case.
class Header {
 public:
  using Field = std::pair<std::string, std::string>;

  // First value of the name, "" when absent.
  [[nodiscard]] std::string Get(std::string_view name) const;
  [[nodiscard]] std::vector<std::string> Values(std::string_view name) const;
  [[nodiscard]] bool Has(std::string_view name) const;
  // Replaces every value of the name by one.
  void Set(std::string_view name, std::string value);
  void Add(std::string_view name, std::string value);
  void Del(std::string_view name);

  [[nodiscard]] const std::vector<Field>& Fields() const { return fields_; }
  [[nodiscard]] bool empty() const { return fields_.empty(); }

 private:
  std::vector<Field> fields_;
};

// A header name or value that would split the request (a line break, NUL) is
// refused, so that a value from a server or a file cannot add headers of its own.
core::Status CheckHeaders(const Header& header);

// Set from another thread to abort a request in flight.
using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

// A request body produced while it is sent. Reads are by position, so that a
// body sent again (a redirect, a retried connection) starts over from 0.
struct BodyStream {
  std::uint64_t size = 0;
  // Fills the buffer from the body's byte at offset; the count read (0 only
  // at the end) or the error that ends the transfer.
  std::function<core::Result<std::size_t>(std::uint64_t offset, std::span<char> buffer)> read;
};

struct Request {
  std::string method = "GET";
  std::string url;  // absolute when sent
  Header header;
  std::string body;
  // When set, the body instead of `body`.
  std::optional<BodyStream> body_stream;
  CancelFlag cancel;
  // Set on a redirect that leaves the original origin: no wrapper adds
  // credentials to it.
  bool off_origin = false;
};

struct Response {
  int status = 0;
  Header header;
  std::string body;
};

}  // namespace velquarin::http
