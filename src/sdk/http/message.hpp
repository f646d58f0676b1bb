#pragma once
// HTTP requests and responses as plain records; bodies are read whole.

#include <atomic>
#include <memory>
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

struct Request {
  std::string method = "GET";
  std::string url;  // absolute when sent
  Header header;
  std::string body;
  CancelFlag cancel;
  // Set on a redirect that leaves the original host: credentials stay behind.
  bool off_origin = false;
};

struct Response {
  int status = 0;
  Header header;
  std::string body;
};

}  // namespace velquarin::http
