#pragma once
// An in-memory transport for what a loopback server cannot show: it records
// each request as sent (empty header values, exact bodies) and answers from a
// script.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/client.hpp"
#include "sdk/http/transport.hpp"

namespace velquarin::testing {

class RecordingTransport {
 public:
  // Answers are used in order; the last one repeats once the script runs out.
  void Push(core::Result<http::Response> answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  static http::Response Json(int status, std::string body, std::string content_type = "application/json") {
    http::Response response;
    response.status = status;
    if (!content_type.empty()) response.header.Set("Content-Type", std::move(content_type));
    response.body = std::move(body);
    return response;
  }

  [[nodiscard]] std::vector<http::Request> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // A transport bound to this recorder; keep the recorder alive while in use.
  http::Transport AsTransport() {
    return [this](http::Request& request) -> core::Result<http::Response> {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      if (auto drained = Drain(requests_.back()); !drained) return core::Fail(drained.error());
      if (answers_.empty()) return core::Fail("no scripted answer");
      auto answer = answers_.front();
      if (answers_.size() > 1) answers_.pop_front();
      return answer;
    };
  }

  // An HTTP client over AsTransport.
  std::shared_ptr<http::HttpClient> HttpClient() { return std::make_shared<http::HttpClient>(AsTransport()); }

  // The bytes of a streamed body, read in pieces of `piece` bytes as a
  // transport would; a body shorter than it announced is an error.
  static core::Result<std::string> ReadAll(const http::BodyStream& stream, std::size_t piece = 4096) {
    std::string body;
    std::string buffer(piece, '\0');
    while (body.size() < stream.size) {
      auto n = stream.read(body.size(), buffer);
      if (!n) return core::Fail(n.error());
      if (*n == 0) return core::Failf("body ended after {} of {} bytes", body.size(), stream.size);
      body.append(buffer.data(), *n);
    }
    return body;
  }

 private:
  // A streamed body is recorded as the bytes it produces.
  static core::Status Drain(http::Request& request) {
    if (!request.body_stream) return core::Ok();
    auto body = ReadAll(*request.body_stream);
    if (!body) return core::Fail(body.error());
    request.body = std::move(*body);
    request.body_stream.reset();
    return core::Ok();
  }

  mutable std::mutex mutex_;
  std::deque<core::Result<http::Response>> answers_;
  std::vector<http::Request> requests_;
};

// An API client of `account` whose requests `rec` answers; `options` come
// after the recorder's HTTP client, so that one wrapping it sees it.
inline std::shared_ptr<Client> RecordedClient(RecordingTransport& rec, std::vector<ConfigOption> options = {},
                                              const std::string& account = "acme") {
  options.insert(options.begin(), WithHttpClient(rec.HttpClient()));
  auto client = NewClient(account, options);
  if (!client) {
    ADD_FAILURE() << client.error().message();
    return nullptr;
  }
  return *client;
}

}  // namespace velquarin::testing
