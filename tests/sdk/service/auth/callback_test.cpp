#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/auth_fixtures.hpp"

namespace velquarin::service::auth::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 10s;

// A TCP socket listening on 127.0.0.1 at a free port; closed on destruction.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(listen(fd_, 1), 0);
    EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size), 0);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { Close(); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  [[nodiscard]] int Port() const { return port_; }
  [[nodiscard]] std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// An address nothing listens on.
std::string FreeAddress() {
  Listener probe;
  return probe.Address();
}

int PortOf(const std::string& address) { return std::stoi(address.substr(address.rfind(':') + 1)); }

CancelContext Within(std::chrono::steady_clock::duration limit) {
  return CancelContext{.stop = {}, .deadline = std::chrono::steady_clock::now() + limit};
}

// Reads the queue to its close: the entries it held.
std::vector<std::string> Drain(ErrorQueue& queue) {
  std::vector<std::string> entries;
  for (;;) {
    if (!queue.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kPatience))) {
      ADD_FAILURE() << "the queue was not closed";
      return entries;
    }
    auto next = queue.Receive();
    if (!next) return entries;
    entries.push_back(next->message());
  }
}

class CallbackTest : public SessionTest {
 protected:
  std::string address = FreeAddress();
  httplib::Client browser{"127.0.0.1", PortOf(address)};

  void SetUp() override { browser.set_url_encode(false); }  // send queries exactly as written
};

TEST_F(CallbackTest, ErrorPageKeepsWaitingAndACodeCompletesTheLogin) {
  ASSERT_TRUE(context->AuthUrl());
  Answer(200, R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":60})");
  auto queue = context->OpenCallbackChannel(Within(kPatience), address);

  auto elsewhere = browser.Get("/other?code=c");
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->status, 404);

  auto denied = browser.Get("/callback?error=%3Cscript%3E&error_description=a%26b+%22c%22");
  ASSERT_TRUE(denied);
  EXPECT_EQ(denied->status, 400);
  EXPECT_EQ(denied->body, "<p>Error: &lt;script&gt; - a&amp;b &#34;c&#34;");
  EXPECT_EQ(denied->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_FALSE(queue->WaitFor(50ms));

  auto granted = browser.Get(std::string("/callback?code=the-code&state=") + kFirstState + "&code=later");
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->status, 200);
  EXPECT_NE(granted->body.find("Authorization code received"), std::string::npos);
  EXPECT_EQ(granted->body.find("the-code"), std::string::npos);

  EXPECT_EQ(Drain(*queue), std::vector<std::string>{});
  auto tokens = context->GetToken();
  ASSERT_TRUE(tokens.has_value());
  EXPECT_EQ(tokens->AccessToken, "access-1");
  const auto requests = endpoint.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].body.find("code=the-code&"), std::string::npos);
  // The server is gone.
  EXPECT_FALSE(browser.Get("/callback"));
}

TEST_F(CallbackTest, WrongStateIsReportedOnTheQueue) {
  ASSERT_TRUE(context->AuthUrl());
  auto queue = context->OpenCallbackChannel(Within(kPatience), address);
  auto page = browser.Get("/callback?code=%3Cb%3Ecode&state=forged");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body.find("code</b>"), std::string::npos);
  EXPECT_EQ(Drain(*queue),
            std::vector<std::string>{"request state invalid or response state does not match request state"});
  EXPECT_TRUE(endpoint.Requests().empty());
}

TEST_F(CallbackTest, EndedContextClosesTheQueueAndStopsTheServer) {
  std::stop_source stop;
  const std::vector<std::pair<std::string, CancelContext>> cases = {
      {"deadline", Within(100ms)},
      {"stop request", CancelContext{.stop = stop.get_token(), .deadline = std::nullopt}},
  };
  for (const auto& [name, cancel] : cases) {
    SCOPED_TRACE(name);
    const std::string own_address = FreeAddress();
    auto queue = context->OpenCallbackChannel(cancel, own_address);
    if (!cancel.deadline) stop.request_stop();
    EXPECT_EQ(Drain(*queue), std::vector<std::string>{});
    httplib::Client late("127.0.0.1", PortOf(own_address));
    EXPECT_FALSE(late.Get("/callback?code=c&state=s"));
  }
}

TEST_F(CallbackTest, PortInUseIsTheOnlyEntry) {
  Listener taken;
  auto queue = context->OpenCallbackChannel(Within(kPatience), taken.Address());
  EXPECT_EQ(Drain(*queue),
            std::vector<std::string>{"listen tcp " + taken.Address() + ": bind: address already in use"});
}

TEST_F(CallbackTest, SecondCodeIsTurnedAwayWhileTheFirstIsExchanged) {
  ASSERT_TRUE(context->AuthUrl());
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  config->Client = std::make_shared<http::HttpClient>([released](http::Request&) -> core::Result<http::Response> {
    released.wait();
    http::Response response;
    response.status = 200;
    response.body = R"({"access_token":"access-1","expires_in":60})";
    return response;
  });
  auto queue = context->OpenCallbackChannel(Within(kPatience), address);

  auto first = browser.Get(std::string("/callback?code=one&state=") + kFirstState);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  httplib::Client other_tab("127.0.0.1", PortOf(address));
  auto second = other_tab.Get(std::string("/callback?code=two&state=") + kFirstState);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 409);

  release.set_value();
  EXPECT_EQ(Drain(*queue), std::vector<std::string>{});
  auto tokens = context->GetToken();
  ASSERT_TRUE(tokens.has_value());
  EXPECT_EQ(tokens->AccessToken, "access-1");
}

// Sends one request as written and returns the answer's status line.
std::string RawRequest(const std::string& address, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(PortOf(address)));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
      send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof(buffer), 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return answer.substr(0, answer.find("\r\n"));
}

// Any method on the page hands the code over, also the ones the server has
// no route for; other paths are not found whatever the method.
TEST(CallbackMethodTest, EveryMethodHandsOverTheCode) {
  for (const std::string method :
       {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS", "TRACE", "CONNECT", "PROPFIND", "BREW"}) {
    SCOPED_TRACE(method);
    Session s;
    ASSERT_TRUE(s.context->AuthUrl());
    s.Answer(200, R"({"access_token":"access-1","expires_in":60})");
    const std::string address = FreeAddress();
    auto queue = s.context->OpenCallbackChannel(Within(kPatience), address);

    const auto request = [&](const std::string& target) {
      return RawRequest(address, method + " " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    };
    EXPECT_EQ(request("/other?code=c"), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(request("/callback?error=denied"), "HTTP/1.1 400 Bad Request");
    EXPECT_FALSE(queue->WaitFor(10ms)) << "still waiting";
    EXPECT_EQ(request("/callback?code=the-code&state=" + std::string(kFirstState)), "HTTP/1.1 200 OK");
    EXPECT_EQ(Drain(*queue), std::vector<std::string>{});
    auto tokens = s.context->GetToken();
    ASSERT_TRUE(tokens.has_value());
    EXPECT_EQ(tokens->AccessToken, "access-1");
  }
}

TEST(CallbackAddressTest, MalformedAddressIsAListeningError) {
  Session s;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"127.0.0.1", "listen tcp: address 127.0.0.1: missing port in address"},
      {"127.0.0.1:http", "listen tcp: address 127.0.0.1:http: invalid port"},
      {"127.0.0.1:70000", "listen tcp: address 127.0.0.1:70000: invalid port"},
  };
  for (const auto& [address, message] : cases) {
    auto queue = s.context->OpenCallbackChannel(CancelContext{}, address);
    EXPECT_EQ(Drain(*queue), std::vector<std::string>{message});
  }
}

}  // namespace
}  // namespace velquarin::service::auth::testing
