#pragma once
// A forward proxy on 127.0.0.1, as a user behind an inspecting proxy has one:
// CONNECT, whatever host it names, is tunnelled to one TLS port, and a request
// in absolute form ("GET http://host/path") is passed on to one plain port.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/error.hpp"

namespace velquarin::testing {

class ConnectProxy {
 public:
  static core::Result<std::unique_ptr<ConnectProxy>> Start(int tls_port, int plain_port);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  [[nodiscard]] int Port() const { return port_; }
  [[nodiscard]] std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The request line of every connection made through it ("CONNECT host:443 HTTP/1.1").
  [[nodiscard]] std::vector<std::string> RequestLines() const;
  // The Proxy-Authorization header of each, "" when it had none.
  [[nodiscard]] std::vector<std::string> Authorizations() const;

 private:
  ConnectProxy(int tls_port, int plain_port) : tls_port_(tls_port), plain_port_(plain_port) {}
  void Accept();
  void Relay(int client);
  // Copies both ways until either side closes or the proxy stops.
  void Splice(int a, int b);

  int tls_port_;
  int plain_port_;
  int port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // readable once the proxy stops
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> relays_;
  std::vector<std::string> lines_;
  std::vector<std::string> authorizations_;
};

}  // namespace velquarin::testing
