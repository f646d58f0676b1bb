#include "support/connect_proxy.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace velquarin::testing {
namespace {

int ConnectLocal(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The value of the header `lower_name` in a request head, "" when it has none.
std::string HeaderValue(std::string_view head, std::string_view lower_name) {
  for (std::size_t start = head.find("\r\n"); start != std::string_view::npos;) {
    start += 2;
    const std::size_t end = std::min(head.find("\r\n", start), head.size());
    const std::string_view field = head.substr(start, end - start);
    const std::size_t colon = field.find(':');
    std::string name(field.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (colon != std::string_view::npos && name == lower_name) {
      std::string_view value = field.substr(colon + 1);
      while (value.starts_with(' ')) value.remove_prefix(1);
      return std::string(value);
    }
    start = end < head.size() ? end : std::string_view::npos;
  }
  return "";
}

}  // namespace

core::Result<std::unique_ptr<ConnectProxy>> ConnectProxy::Start(int tls_port, int plain_port) {
  std::unique_ptr<ConnectProxy> proxy(new ConnectProxy(tls_port, plain_port));
  if (::pipe2(proxy->wake_, O_CLOEXEC) != 0) return core::Failf("pipe: {}", std::strerror(errno));
  proxy->listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (proxy->listener_ < 0 || ::bind(proxy->listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(proxy->listener_, 64) != 0 ||
      ::getsockname(proxy->listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return core::Failf("listen tcp 127.0.0.1:0: {}", std::strerror(errno));
  }
  proxy->port_ = ntohs(address.sin_port);
  proxy->acceptor_ = std::thread([p = proxy.get()] { p->Accept(); });
  return proxy;
}

ConnectProxy::~ConnectProxy() {
  if (wake_[1] >= 0) {
    const char stop = 1;
    (void)!::write(wake_[1], &stop, 1);
  }
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> relays;
  {
    std::lock_guard lock(mutex_);
    relays.swap(relays_);
  }
  for (auto& relay : relays) relay.join();
  for (int fd : {listener_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

std::vector<std::string> ConnectProxy::RequestLines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> ConnectProxy::Authorizations() const {
  std::lock_guard lock(mutex_);
  return authorizations_;
}

void ConnectProxy::Accept() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    relays_.emplace_back([this, client] { Relay(client); });
  }
}

void ConnectProxy::Relay(int client) {
  // The request head, read up to its blank line; what follows belongs to the tunnel.
  std::string head;
  std::size_t end = std::string::npos;
  while ((end = head.find("\r\n\r\n")) == std::string::npos && head.size() < 65536) {
    pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || fds[1].revents != 0) break;
    char buffer[4096];
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  if (end == std::string::npos) {
    ::close(client);
    return;
  }
  const std::string line = head.substr(0, head.find("\r\n"));
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    authorizations_.push_back(HeaderValue(head.substr(0, end), "proxy-authorization"));
  }
  const bool tunnel = line.starts_with("CONNECT ");
  const int upstream = ConnectLocal(tunnel ? tls_port_ : plain_port_);
  bool ready = upstream >= 0;
  if (!ready) {
    const std::string refusal = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    WriteAll(client, refusal.data(), refusal.size());
  } else if (tunnel) {
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    const std::string rest = head.substr(end + 4);
    ready = WriteAll(client, established.data(), established.size()) && WriteAll(upstream, rest.data(), rest.size());
  } else {
    ready = WriteAll(upstream, head.data(), head.size());
  }
  if (ready) Splice(client, upstream);
  if (upstream >= 0) ::close(upstream);
  ::close(client);
}

void ConnectProxy::Splice(int a, int b) {
  char buffer[16384];
  for (;;) {
    pollfd fds[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[2].revents != 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      if (n <= 0 || !WriteAll(fds[1 - i].fd, buffer, static_cast<std::size_t>(n))) return;
    }
  }
}

}  // namespace velquarin::testing
