#pragma once
// An in-memory transport for what a loopback server cannot show: it records
// each request as sent (empty header values, exact bodies) and answers from a
// script.

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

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
      if (answers_.empty()) return core::Fail("no scripted answer");
      auto answer = answers_.front();
      if (answers_.size() > 1) answers_.pop_front();
      return answer;
    };
  }

 private:
  mutable std::mutex mutex_;
  std::deque<core::Result<http::Response>> answers_;
  std::vector<http::Request> requests_;
};

}  // namespace velquarin::testing
