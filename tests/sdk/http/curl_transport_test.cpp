// The libcurl transport against loopback servers that behave and that do not.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "sdk/http/transport.hpp"
#include "support/fake_platform.hpp"
#include "support/platform_tls.hpp"
#include "support/scratch_dir.hpp"

namespace velquarin::http {
namespace {

using std::chrono::milliseconds;
using testing::FakePlatform;
using testing::PlatformTls;
using testing::Reply;

// A server of one connection that reads the request head, writes `answer`
// (nothing at all when it is empty) and then holds the connection open until
// it goes away.
class RawServer {
 public:
  // Binds to port 0 on loopback so the system picks a free port, which getsockname then reads
  // back. The serving thread starts last, after the port is known.
  explicit RawServer(std::string answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawServer() {
    // stop_ is set before join, and every loop in Serve checks it at least every 20 ms, so the
    // destructor returns soon after.
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  // Passing "https" makes a client speak TLS to this plain server; the raw server never answers
  // the handshake.
  [[nodiscard]] std::string Url(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + "/";
  }

 private:
  // Polls in 20 ms steps so a stop is noticed; returns true once fd is readable, false once
  // stopped.
  bool Wait(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }
  // Accepts a single connection. With an empty answer it neither reads nor writes, which leaves a
  // TLS handshake waiting. Otherwise it reads until the blank line that ends the request head and
  // sends the answer once; MSG_NOSIGNAL keeps a closed client from raising SIGPIPE. Then it keeps
  // the socket open until stop, so a client waiting for more gets neither data nor a close.
  void Serve() {
    if (!Wait(listener_)) return;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (!answer_.empty()) {
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos && Wait(client)) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      (void)!::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    }
    while (!stop_) std::this_thread::sleep_for(milliseconds(20));
    ::close(client);
  }

  std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  // Atomic because the destructor's thread writes it while the serving thread reads it.
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

// Calls the transport directly, without the client's base URL or interceptors.
core::Result<Response> Get(Transport& transport, const std::string& url) {
  Request request;
  request.url = url;
  return transport(request);
}

CurlSettings Limited(std::size_t bytes) {
  CurlSettings settings;
  settings.MaxResponseBytes = bytes;
  return settings;
}

TEST(CurlTransport, ReachesTheFixedHostsOverTlsThroughTheProxy) {
  testing::TempDir scratch;
  FakePlatform server;
  server.Route("GET", "/probe", Reply{200, "text/plain", "over tls", {}});
  // Starts TLS and a proxy in front of `server`, with its files under the scratch directory;
  // TransportSettings gives curl that proxy and a CA that trusts it.
  auto tls = PlatformTls::Start(server, scratch.root);
  ASSERT_TRUE(tls) << tls.error().message();

  auto trusting = NewCurlTransport((*tls)->TransportSettings());
  const auto answer = Get(trusting, "https://acme.api.velquarin.example/probe");
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(answer->body, "over tls");
  ASSERT_EQ(server.Requests().size(), 1U);
  EXPECT_TRUE(server.Requests()[0].tls);
  // An https request goes through the proxy as a CONNECT to the host on port 443.
  EXPECT_EQ((*tls)->ProxyRequestLines(), std::vector<std::string>{"CONNECT acme.api.velquarin.example:443 HTTP/1.1"});

  // Plain http goes to the proxy in absolute form.
  const auto plain = Get(trusting, "http://acme.api.velquarin.example/probe");
  ASSERT_TRUE(plain) << plain.error().message();
  // Plain http is forwarded by the proxy without CONNECT, and it reaches the server marked proxied
  // and without TLS.
  EXPECT_TRUE(server.Requests().back().proxied);
  EXPECT_FALSE(server.Requests().back().tls);

  // The same proxy without the test CA: the certificate is not trusted.
  CurlSettings untrusting = (*tls)->TransportSettings();
  // Without the test CA, the proxy's TLS certificate fails verification, so the error names the
  // certificate.
  untrusting.CaFile.clear();
  auto refusing = NewCurlTransport(untrusting);
  const auto refused = Get(refusing, "https://auth.velquarin.example/probe");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("certificate"), std::string::npos) << refused.error().message();
}

TEST(CurlTransport, RefusesAnAnswerLargerThanTheLimit) {
  struct Case {
    const char* name;
    std::string answer;
  };
  const std::string body(4000, 'x');
  // The 4000-byte body passes the 1000-byte limit whether its length is announced, read until the
  // close, or sent in chunks (fa0 is 4000 in hex). It also passes the limit as a single header
  // line, so header bytes count too.
  const Case cases[] = {
      {"announced length", "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" + body},
      {"body until the connection closes", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body},
      {"chunked body", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfa0\r\n" + body + "\r\n0\r\n\r\n"},
      {"endless headers", "HTTP/1.1 200 OK\r\n" + std::string(200, 'X') + ": " + body + "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    RawServer server(c.answer);
    auto transport = NewCurlTransport(Limited(1000));
    const auto answer = Get(transport, server.Url());
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error().message(), "response larger than 1000 bytes") << c.name;
  }
  // Within the limit, the same answer is read whole.
  RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" + body);
  auto transport = NewCurlTransport(Limited(5000));
  const auto answer = Get(transport, server.Url());
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(answer->body, body);
}

TEST(CurlTransport, ConnectingTimesOutButTheTransferHasNoLimit) {
  CurlSettings settings;
  settings.ConnectTimeout = milliseconds(300);

  // The TLS handshake never gets an answer: it counts as connecting.
  RawServer silent("");
  auto transport = NewCurlTransport(settings);
  const auto start = std::chrono::steady_clock::now();
  // The TCP connect succeeds but the TLS handshake never gets a reply, and that wait counts
  // against the 300 ms connect timeout.
  const auto stalled = Get(transport, silent.Url("https"));
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().message(), "SSL connection timeout");
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  // An answer that takes longer than the connect time-out still arrives.
  FakePlatform server;
  // The handler takes 900 ms, three times the connect timeout, and the answer still arrives: that
  // timeout does not cover the transfer.
  server.Route("GET", "/slow", [](const testing::RecordedRequest&) {
    std::this_thread::sleep_for(milliseconds(900));
    return Reply{200, "text/plain", "late", {}};
  });
  const auto late = Get(transport, server.Url() + "/slow");
  ASSERT_TRUE(late) << late.error().message();
  EXPECT_EQ(late->body, "late");
}

TEST(CurlTransport, AStalledAnswerWaitsUntilCancelled) {
  // It announces 10 bytes but sends 4 and holds the connection open, so only cancelling ends the
  // wait.
  RawServer stalled("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
  auto transport = NewCurlTransport();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  std::thread canceller([cancel] {
    std::this_thread::sleep_for(milliseconds(500));
    cancel->store(true);
  });
  Request request;
  request.url = stalled.Url();
  request.cancel = cancel;
  const auto start = std::chrono::steady_clock::now();
  const auto answer = transport(request);
  canceller.join();
  ASSERT_FALSE(answer);
  // After the flag is set at 500 ms, the transfer stops with this message.
  EXPECT_EQ(answer.error().message(), "context canceled");
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(500));
}

TEST(CurlTransport, ChecksTheHeadersAsTheyGoOut) {
  FakePlatform server;
  auto transport = NewCurlTransport();
  for (const std::string& value :
       std::vector<std::string>{"Bearer a\r\nX-Injected: 1", "Bearer a\nb", std::string("Bearer a\0b", 10)}) {
    Request request;
    request.url = server.Url() + "/x";
    request.header.Set("Authorization", value);
    const auto answer = transport(request);
    ASSERT_FALSE(answer);
    // The transport checks headers itself, and its message has no method and URL prefix, unlike
    // HttpClient::Do's errors above.
    EXPECT_EQ(answer.error().message(), "net/http: invalid header field value for \"Authorization\"");
  }
  EXPECT_TRUE(server.Requests().empty());
}

// Nothing a request body's reader throws unwinds through libcurl: the
// transfer ends with an error that says what happened.
TEST(CurlTransport, WhatTheBodyReaderThrowsEndsTheTransfer) {
  struct Case {
    const char* name;
    std::function<core::Result<std::size_t>()> read;
    std::string error;
  };
  // Each reader fails before giving any byte: bad_alloc and other exceptions become their own
  // messages, and a returned error is passed through as it is.
  const Case cases[] = {
      {"out of memory", []() -> core::Result<std::size_t> { throw std::bad_alloc(); },
       "out of memory sending the request"},
      {"exception", []() -> core::Result<std::size_t> { throw std::runtime_error("disk gone"); },
       "sending the request: disk gone"},
      {"error", []() -> core::Result<std::size_t> { return core::Fail("file shrank"); }, "file shrank"},
  };
  FakePlatform server;
  server.Route("POST", "/upload", Reply{200, "text/plain", "stored", {}});
  auto transport = NewCurlTransport();
  for (const Case& c : cases) {
    Request request;
    request.method = "POST";
    request.url = server.Url() + "/upload";
    // The reader captures c by reference, which holds for this iteration because the transport
    // call ends within it.
    request.body_stream = BodyStream{.size = 10, .read = [&c](std::uint64_t, std::span<char>) { return c.read(); }};
    const auto answer = transport(request);
    ASSERT_FALSE(answer) << c.name;
    EXPECT_EQ(answer.error().message(), c.error) << c.name;
  }
  // The same transport goes on to send a body that reads.
  Request request;
  request.method = "POST";
  request.url = server.Url() + "/upload";
  // Copies from the offset up to the buffer's size and returns the count, so the 4 bytes may come
  // over more than one call.
  request.body_stream = BodyStream{.size = 4, .read = [](std::uint64_t offset, std::span<char> buffer) {
                                     const std::string_view body = "data";
                                     const auto n = std::min(buffer.size(), body.size() - offset);
                                     std::copy_n(body.data() + offset, n, buffer.data());
                                     return core::Result<std::size_t>(n);
                                   }};
  const auto answer = transport(request);
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_EQ(answer->body, "stored");
  // The aborted sends may be recorded after this one: the fake serves connections on threads of its own.
  const auto requests = server.Requests();
  // any_of rather than the last entry, since the requests may be recorded out of order.
  EXPECT_TRUE(std::ranges::any_of(requests, [](const auto& r) { return r.body == "data"; }));
}

}  // namespace
}  // namespace velquarin::http
