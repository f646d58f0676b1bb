#include "sdk/service/auth/callback.hpp"

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <map>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>

#include "core/gotext.hpp"
#include "core/os_error.hpp"
#include "sdk/service/auth/context.hpp"

namespace velquarin::service::auth {

bool ErrorQueue::Push(core::Error error) {
  std::lock_guard lock(mutex_);
  if (closed_ || entries_.size() >= capacity_) return false;
  entries_.push_back(std::move(error));
  changed_.notify_all();
  return true;
}

void ErrorQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

std::optional<core::Error> ErrorQueue::Receive() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !entries_.empty() || closed_; });
  if (entries_.empty()) return std::nullopt;
  core::Error next = std::move(entries_.front());
  entries_.pop_front();
  return next;
}

bool ErrorQueue::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return !entries_.empty() || closed_; });
}

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
// The page only confirms the hand-over: the exchange happens afterwards and
// its outcome is reported in the terminal.
constexpr const char* kReceivedPage =
    "<p>Authorization code received.</p><p>Return to your terminal to see whether the login succeeded.</p>";
constexpr const char* kNotWaitingPage = "<p>Error: no login is waiting for an authorization code</p>";

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '"':
        out += "&#34;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct CodeAndState {
  std::string code;
  std::string state;
};

// Carries one code and state from a page handler to the waiting task. An offer
// completes only once the waiting task has taken it; the task takes one at
// most, and every other offer is turned down at once.
class Handover {
 public:
  bool Offer(CodeAndState pair) {
    std::unique_lock lock(mutex_);
    if (closed_ || offered_) return false;
    offered_ = std::move(pair);
    changed_.notify_all();
    changed_.wait(lock, [&] { return closed_; });
    return taken_;
  }

  // Waits for an offer, for Close, or for the end of `cancel`; closes the handover.
  std::optional<CodeAndState> Take(const CancelContext& cancel) {
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return offered_.has_value() || closed_; };
    if (cancel.deadline) {
      changed_.wait_until(lock, cancel.stop, *cancel.deadline, ready);
    } else {
      changed_.wait(lock, cancel.stop, ready);
    }
    std::optional<CodeAndState> taken;
    if (offered_ && !closed_) {
      taken = *offered_;
      taken_ = true;
    }
    closed_ = true;
    changed_.notify_all();
    return taken;
  }

  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::optional<CodeAndState> offered_;
  bool taken_ = false;
  bool closed_ = false;
};

struct CallbackServer {
  Handover handover;  // outlives the server, whose handlers point at it
  httplib::Server server;
  std::atomic<bool> serving_ended = false;
};

// The first value of each key of the request target's query, "+" read as a
// blank; a pair that does not unescape is passed over.
std::map<std::string, std::string> FirstQueryValues(std::string_view target) {
  std::map<std::string, std::string> values;
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) return values;
  std::string_view query = target.substr(mark + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    const auto eq = pair.find('=');
    std::string key;
    std::string value;
    if (!core::QueryUnescape(pair.substr(0, eq), key)) continue;
    if (eq != std::string_view::npos && !core::QueryUnescape(pair.substr(eq + 1), value)) continue;
    values.try_emplace(std::move(key), std::move(value));
  }
  return values;
}

void HandleCallback(Handover& handover, const httplib::Request& request, httplib::Response& response) {
  auto query = FirstQueryValues(request.target);
  const std::string& error = query["error"];
  if (!error.empty()) {
    response.status = 400;
    response.set_content("<p>Error: " + HtmlEscape(error) + " - " + HtmlEscape(query["error_description"]), kHtml);
    return;
  }
  if (!handover.Offer({query["code"], query["state"]})) {
    response.status = 409;
    response.set_content(kNotWaitingPage, kHtml);
    return;
  }
  response.status = 200;
  response.set_content(kReceivedPage, kHtml);
}

// The methods the server hands to the page's handlers.
bool IsRoutedMethod(std::string_view method) {
  for (const std::string_view routed : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"}) {
    if (method == routed) return true;
  }
  return false;
}

// Binds and listens on "host:port"; an empty host means every interface.
core::Status Listen(httplib::Server& server, const std::string& address) {
  const auto colon = address.rfind(':');
  if (colon == std::string::npos) return core::Failf("listen tcp: address {}: missing port in address", address);
  std::string host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) host = "0.0.0.0";
  const std::string_view port_text = std::string_view(address).substr(colon + 1);
  int port = -1;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc() || end != port_text.data() + port_text.size() || port < 0 || port > 65535) {
    return core::Failf("listen tcp: address {}: invalid port", address);
  }
  errno = 0;
  if (!server.bind_to_port(host, port)) {
    const int error = errno;
    return core::Failf("listen tcp {}: bind: {}", address, error != 0 ? core::ErrnoText(error) : "cannot listen");
  }
  return core::Ok();
}

// Stops the server once it runs; nothing to do when serving has already ended.
void StopServing(CallbackServer& callback) {
  while (!callback.server.is_running()) {
    if (callback.serving_ended) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  callback.server.stop();
}

}  // namespace

std::shared_ptr<ErrorQueue> Context::OpenCallbackChannel(CancelContext cancel, std::string address) {
  auto errors = std::make_shared<ErrorQueue>(2);
  auto callback = std::make_shared<CallbackServer>();
  auto& server = callback->server;
  // Without SO_REUSEPORT, so that a port another program listens on is refused.
  server.set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  // One request per connection, so that an idle browser connection never holds up the shutdown.
  server.set_keep_alive_max_count(1);
  const auto handler = [handover = &callback->handover](const httplib::Request& request, httplib::Response& response) {
    HandleCallback(*handover, request, response);
  };
  server.Get("/callback", handler);  // HEAD too
  server.Post("/callback", handler);
  server.Put("/callback", handler);
  server.Patch("/callback", handler);
  server.Delete("/callback", handler);
  server.Options("/callback", handler);
  // The server routes no other method: it answers 400 to TRACE, CONNECT and
  // to methods it does not know, before any handler sees them. Such an answer
  // is turned into the one the page gives to every method.
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [handover = &callback->handover](const httplib::Request& request, httplib::Response& response) {
        if (request.method.empty() || IsRoutedMethod(request.method))
          return httplib::Server::HandlerResponse::Unhandled;
        const std::string_view target = request.target;
        if (target.substr(0, target.find('?')) != "/callback") {
          response.status = 404;
          return httplib::Server::HandlerResponse::Handled;
        }
        HandleCallback(*handover, request, response);
        return httplib::Server::HandlerResponse::Handled;
      }));

  if (auto listening = Listen(server, address); !listening) {
    errors->Push(listening.error());
    errors->Close();
    return errors;
  }

  auto serve = [callback, errors, self = shared_from_this(), cancel = std::move(cancel), address]() mutable {
    std::thread waiter;
    try {
      waiter = std::thread([&] {
        if (auto pair = callback->handover.Take(cancel)) {
          if (auto exchanged = self->ExchangeCode(pair->code, pair->state); !exchanged) {
            errors->Push(exchanged.error());
          }
        }
        StopServing(*callback);
      });
    } catch (const std::system_error& e) {
      errors->Push(core::Error(fmt::format("callback server: {}", e.what())));
    }
    if (waiter.joinable()) {
      errno = 0;
      const bool served = callback->server.listen_after_bind();
      const int error = errno;
      callback->serving_ended = true;
      if (!served) errors->Push(core::Error(fmt::format("accept tcp {}: {}", address, core::ErrnoText(error))));
      callback->handover.Close();
      waiter.join();
    }
    // Everything this task holds goes before the queue closes, so a caller that
    // saw it close can end the process safely.
    callback.reset();
    self.reset();
    errors->Close();
  };
  try {
    std::thread(std::move(serve)).detach();
  } catch (const std::system_error& e) {
    errors->Push(core::Error(fmt::format("callback server: {}", e.what())));
    errors->Close();
  }
  return errors;
}

}  // namespace velquarin::service::auth
