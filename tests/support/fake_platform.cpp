#include "support/fake_platform.hpp"

#include <httplib.h>

#include "sdk/http/transport.hpp"

namespace velquarin::testing {

FakePlatform::FakePlatform() : server_(std::make_unique<httplib::Server>()) {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest recorded;
    recorded.method = req.method;
    const auto q = req.target.find('?');
    recorded.path = req.target.substr(0, q);
    recorded.query = q == std::string::npos ? "" : req.target.substr(q + 1);
    for (const auto& [name, value] : req.headers) {
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
      recorded.header.Add(name, value);
    }
    recorded.body = req.body;
    recorded.remote_port = req.remote_port;
    const Reply reply = Dispatch(recorded);
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (!reply.content_type.empty()) {
      res.set_content(reply.body, reply.content_type.c_str());
    } else {
      res.body = reply.body;
    }
  };
  const std::string any = ".*";
  server_->Get(any, handle);
  server_->Post(any, handle);
  server_->Patch(any, handle);
  server_->Put(any, handle);
  server_->Delete(any, handle);
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakePlatform::~FakePlatform() {
  // The server waits for kept-alive connections to go idle; close ours first.
  http::CloseIdleConnections();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakePlatform::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakePlatform::Route(const std::string& method, const std::string& raw_path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[{method, raw_path}] = std::move(handler);
}

void FakePlatform::Route(const std::string& method, const std::string& raw_path, Reply reply) {
  Route(method, raw_path, [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void FakePlatform::Fallback(Handler handler) {
  std::lock_guard lock(mutex_);
  fallback_ = std::move(handler);
}

std::vector<RecordedRequest> FakePlatform::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakePlatform::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

Reply FakePlatform::Dispatch(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (const auto it = routes_.find({request.method, request.path}); it != routes_.end()) {
      handler = it->second;
    } else {
      handler = fallback_;
    }
  }
  if (handler) return handler(request);
  return Reply{404, "application/json", R"({"message":"no route for )" + request.method + " " + request.path + R"("})", {}};
}

}  // namespace velquarin::testing
