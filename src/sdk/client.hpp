#pragma once
// The HTTP client of one API endpoint: base URL, underlying HTTP client and the
// two ordered interceptor chains run around every request.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "sdk/http/message.hpp"
#include "sdk/http/transport.hpp"
#include "sdk/http/url.hpp"

namespace velquarin {

namespace service::auth {
class Context;
}

struct Client;

using ConfigOption = std::function<core::Status(Client&)>;
using RequestInterceptor = std::function<core::Status(http::Request&)>;
using ResponseInterceptor = std::function<core::Status(const http::Response&)>;

inline constexpr std::string_view kUserAgent = "velquarin-sdk/1.0.0";

struct Client {
  std::shared_ptr<http::HttpClient> c;
  http::Url baseUrl;
  std::string account;
  std::vector<RequestInterceptor> reqInt;
  std::vector<ResponseInterceptor> respInt;

  // Resolves a relative URL against the base URL, runs the interceptors and
  // sends the request (its own: a caller that keeps its request passes a copy).
  [[nodiscard]] core::Result<http::Response> Do(http::Request request) const;
  [[nodiscard]] core::Result<http::Response> Get(std::string_view url) const;
  [[nodiscard]] core::Result<http::Response> Post(std::string_view url, std::string_view contentType,
                                                  std::string body) const;
};

core::Result<std::shared_ptr<Client>> NewClient(std::string account, const std::vector<ConfigOption>& options = {});

ConfigOption WithServerOverride(std::string target);
ConfigOption WithHttpClient(std::shared_ptr<http::HttpClient> client);
ConfigOption AddRequestInterceptor(RequestInterceptor interceptor);
ConfigOption AddResponseInterceptor(ResponseInterceptor interceptor);
// Wraps the transport of the client's HTTP client, in place, in the context's
// bearer-token transport: it must come after WithHttpClient to wrap that one.
ConfigOption WithAuthContext(std::shared_ptr<service::auth::Context> context);

}  // namespace velquarin
