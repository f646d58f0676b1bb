#include "support/fake_platform.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <csignal>

#include "sdk/http/transport.hpp"

namespace velquarin::testing {

FakePlatform::FakePlatform() : FakePlatform(Bind{0}) {}

core::Result<std::unique_ptr<FakePlatform>> FakePlatform::Listen(int port) {
  std::unique_ptr<FakePlatform> platform(new FakePlatform(Bind{port}));
  if (platform->port_ <= 0) return core::Failf("listen tcp 127.0.0.1:{}: cannot bind", port);
  return platform;
}

FakePlatform::FakePlatform(Bind bind) : server_(std::make_unique<httplib::Server>()) {
  // httplib writes without MSG_NOSIGNAL: a client that hangs up early (a
  // cancelled or timed-out request) must not kill the process with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  Serve(*server_, false);
  if (bind.port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", bind.port) ? bind.port : -1;
  }
  if (port_ <= 0) return;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

core::Result<int> FakePlatform::ServeTls(ServerIdentity identity) {
  if (tls_server_) return core::Fail("the TLS listener is already serving");
  identity_ = std::move(identity);
  auto server = std::make_unique<httplib::SSLServer>(identity_.certificate.get(), identity_.key.get());
  if (!server->is_valid()) return core::Fail("cannot set up the TLS listener");
  Serve(*server, true);
  const int port = server->bind_to_any_port("127.0.0.1");
  if (port <= 0) return core::Fail("listen tcp 127.0.0.1:0: cannot bind");
  tls_server_ = std::move(server);
  tls_port_ = port;
  tls_thread_ = std::thread([this] { tls_server_->listen_after_bind(); });
  while (!tls_server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port;
}

void FakePlatform::Serve(httplib::Server& server, bool tls) {
  auto head = [tls](const httplib::Request& req) {
    RecordedRequest recorded;
    recorded.method = req.method;
    recorded.tls = tls;
    std::string target = req.target;
    // A request a proxy passed on as it came: "http://host/path".
    if (target.starts_with("http://") || target.starts_with("https://")) {
      const auto path = target.find('/', target.find("//") + 2);
      target = path == std::string::npos ? "/" : target.substr(path);
      recorded.proxied = true;
    }
    const auto q = target.find('?');
    recorded.path = target.substr(0, q);
    recorded.query = q == std::string::npos ? "" : target.substr(q + 1);
    for (const auto& [name, value] : req.headers) {
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
      recorded.header.Add(name, value);
    }
    recorded.remote_port = req.remote_port;
    return recorded;
  };
  auto answer = [](const Reply& reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (!reply.content_type.empty()) {
      res.set_content(reply.body, reply.content_type.c_str());
    } else {
      res.body = reply.body;
    }
  };
  auto handle = [this, head, answer](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest recorded = head(req);
    recorded.body = req.body;
    answer(Dispatch(recorded), res);
  };
  // POST bodies arrive through a reader, so that a multipart one (a job file
  // upload) can be checked as it arrives instead of being held.
  auto handle_streamed = [this, head, answer](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& reader) {
    RecordedRequest recorded = head(req);
    if (!req.is_multipart_form_data()) {
      reader([&recorded](const char* data, std::size_t size) {
        recorded.body.append(data, size);
        return true;
      });
      return answer(Dispatch(recorded), res);
    }
    bool used = false;
    recorded.multipart = [&reader, &used](const PartBegins& begins, const PartContent& content) {
      if (used) return false;
      used = true;
      return reader(
          [&begins](const httplib::MultipartFormData& part) {
            return begins({part.name, part.filename, part.content_type});
          },
          [&content](const char* data, std::size_t size) { return content(std::string_view(data, size)); });
    };
    const Reply reply = Dispatch(recorded);
    // What the route left unread is read and dropped: the connection goes on.
    if (!used) {
      recorded.multipart([](const MultipartHeader&) { return true; }, [](std::string_view) { return true; });
    }
    answer(reply, res);
  };
  const std::string any = ".*";
  server.Get(any, handle);
  server.Post(any, handle);
  server.Post(any, handle_streamed);
  server.Patch(any, handle);
  server.Put(any, handle);
  server.Delete(any, handle);
  // Clients page through long listings on one connection; small writes must
  // not wait for delayed acknowledgements.
  server.set_keep_alive_max_count(100000);
  server.set_tcp_nodelay(true);
  // httplib's default SO_REUSEPORT would let two servers share a port.
  server.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
}

FakePlatform::~FakePlatform() {
  // The server waits for kept-alive connections to go idle; close ours first.
  http::CloseIdleConnections();
  if (tls_thread_.joinable()) {
    tls_server_->stop();
    tls_thread_.join();
  }
  if (!thread_.joinable()) return;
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

void FakePlatform::RecordRequests(bool on) {
  std::lock_guard lock(mutex_);
  recording_ = on;
}

Reply FakePlatform::Dispatch(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (recording_) {
      requests_.push_back(request);
      requests_.back().multipart = nullptr;
    }
    if (const auto it = routes_.find({request.method, request.path}); it != routes_.end()) {
      handler = it->second;
    } else {
      handler = fallback_;
    }
  }
  if (handler) return handler(request);
  return Reply{
      404, "application/json", R"({"message":"no route for )" + request.method + " " + request.path + R"("})", {}};
}

}  // namespace velquarin::testing
