#pragma once
// A loopback HTTP server for tests: answers each route with a handler and
// records every request it receives, raw target included.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "sdk/http/message.hpp"
#include "support/certificates.hpp"

namespace httplib {
class Server;
}

namespace velquarin::testing {

// One part of a multipart body, as it begins.
struct MultipartHeader {
  std::string name;
  std::string filename;
  std::string content_type;
};
using PartBegins = std::function<bool(const MultipartHeader&)>;
using PartContent = std::function<bool(std::string_view)>;
// Reads a multipart body as it arrives, once: `begins` is called as each part
// begins, `content` with each piece of its content; either returns false to
// stop. The result tells whether the whole body was read and well formed.
using MultipartReader = std::function<bool(const PartBegins& begins, const PartContent& content)>;

struct RecordedRequest {
  std::string method;
  std::string path;   // raw, still escaped
  std::string query;  // raw, without "?"
  http::Header header;
  std::string body;
  int remote_port = 0;   // tells whether two requests shared a connection
  bool tls = false;      // came in on the TLS listener
  bool proxied = false;  // sent to a proxy in absolute form ("GET http://host/path")
  // A multipart POST body is never kept whole (a job file may be huge): the
  // route gets it as a reader, valid while the route runs; `body` stays empty
  // and the recorded copy has no reader.
  MultipartReader multipart;
};

struct Reply {
  int status = 200;
  std::string content_type = "application/json";  // "" sends no Content-Type
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

using Handler = std::function<Reply(const RecordedRequest&)>;

class FakePlatform {
 public:
  FakePlatform();  // listens on 127.0.0.1 at a free port
  // Listens on 127.0.0.1 at the given port (0 picks a free one).
  static core::Result<std::unique_ptr<FakePlatform>> Listen(int port);
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  [[nodiscard]] std::string Url() const;  // http://127.0.0.1:PORT
  [[nodiscard]] int Port() const { return port_; }

  // Serves the same routes over TLS as well, with the given certificate, on
  // another free port of 127.0.0.1, which it returns.
  core::Result<int> ServeTls(ServerIdentity identity);
  [[nodiscard]] int TlsPort() const { return tls_port_; }

  // Routes match the method and the raw path exactly; the last one set wins.
  void Route(const std::string& method, const std::string& raw_path, Handler handler);
  void Route(const std::string& method, const std::string& raw_path, Reply reply);
  // Answers what no route matches; by default 404 with a JSON message.
  void Fallback(Handler handler);

  [[nodiscard]] std::vector<RecordedRequest> Requests() const;
  void ClearRequests();
  // A long-running server (the standalone one) stops keeping requests.
  void RecordRequests(bool on);

 private:
  struct Bind {
    int port;
  };
  explicit FakePlatform(Bind bind);
  Reply Dispatch(const RecordedRequest& request);

  void Serve(httplib::Server& server, bool tls);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  ServerIdentity identity_;
  std::unique_ptr<httplib::Server> tls_server_;
  std::thread tls_thread_;
  int tls_port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  Handler fallback_;
  std::vector<RecordedRequest> requests_;
  bool recording_ = true;
};

}  // namespace velquarin::testing
