/*
 * Builds the client for one account's control-plane host and sends its requests. Get and Post
 * resolve their URL against the base URL. Do fills in the base parts for a URL that is still
 * relative, runs the request interceptors in order, sends through the underlying client, then runs
 * the response interceptors. NewClient adds the User-Agent interceptor before any option, so
 * interceptors from options run after it.
 */
#include "sdk/client.hpp"

#include <fmt/format.h>

#include "sdk/hosts.hpp"

namespace velquarin {
namespace {

// The base URL's own path with dot segments resolved, repeated slashes folded
// and no trailing slash. The operation path is appended to it as it stands, so
// an escaped path parameter stays one segment.
std::string CleanBasePath(std::string_view path) {
  std::string cleaned = http::RemoveDotSegments(path);
  std::string out;
  for (char c : cleaned) {
    // Folds repeated slashes, and the trim below drops any trailing slash: "/a//b/" becomes
    // "/a/b/" here and "/a/b" after the trim.
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

core::Result<http::Response> Client::Do(http::Request request) const {
  auto url = http::Url::Parse(request.url);
  if (!url) return std::unexpected(url.error());
  // Only scheme, host, user info, opaque and path come from the base URL. The request URL's own
  // query and fragment are kept.
  if (!url->IsAbs()) {
    http::Url resolved = *url;
    resolved.scheme = baseUrl.scheme;
    resolved.host = baseUrl.host;
    resolved.user_info = baseUrl.user_info;
    resolved.opaque = baseUrl.opaque;
    std::string path = CleanBasePath(baseUrl.path);
    // A relative path without a leading slash gets one: base path "/v1" and "items" give
    // "/v1/items". An empty path leaves the base path alone.
    if (!url->path.empty() && !url->path.starts_with('/')) path += '/';
    resolved.path = path + url->path;
    request.url = resolved.String();
  }
  // The first request interceptor that fails stops the request before anything is sent.
  for (const auto& interceptor : reqInt) {
    if (auto status = interceptor(request); !status) return std::unexpected(status.error());
  }
  auto response = c->Do(std::move(request));
  // A transport error skips the response interceptors and is returned as it is. A failing response
  // interceptor turns a received response into an error.
  if (!response) return response;
  for (const auto& interceptor : respInt) {
    if (auto status = interceptor(*response); !status) return std::unexpected(status.error());
  }
  return response;
}

core::Result<http::Response> Client::Get(std::string_view url) const {
  auto ref = http::Url::Parse(url);
  if (!ref) return std::unexpected(ref.error());
  http::Request request;
  request.method = "GET";
  request.url = baseUrl.ResolveReference(*ref).String();
  return Do(std::move(request));
}

core::Result<http::Response> Client::Post(std::string_view url, std::string_view contentType, std::string body) const {
  auto ref = http::Url::Parse(url);
  if (!ref) return std::unexpected(ref.error());
  http::Request request;
  request.method = "POST";
  request.url = baseUrl.ResolveReference(*ref).String();
  request.header.Set("Content-Type", std::string(contentType));
  request.body = std::move(body);
  return Do(std::move(request));
}

core::Result<std::shared_ptr<Client>> NewClient(std::string account, const std::vector<ConfigOption>& options) {
  auto client = std::make_shared<Client>();
  // The default underlying client, replaced when WithHttpClient is among the options.
  client->c = std::make_shared<http::HttpClient>();
  client->baseUrl.scheme = "https";
  client->baseUrl.host = fmt::format("{}.{}", account, hosts::kProdControlPlaneApiHost);
  client->account = std::move(account);
  client->reqInt.emplace_back([](http::Request& request) {
    request.header.Set("User-Agent", std::string(kUserAgent));
    return core::Ok();
  });
  // Options run in the order given, and the first failure discards the client and is returned.
  for (const auto& option : options) {
    if (auto status = option(*client); !status) return std::unexpected(status.error());
  }
  return client;
}

ConfigOption WithServerOverride(std::string target) {
  return [target = std::move(target)](Client& client) -> core::Status {
    auto url = http::Url::Parse(target);
    if (!url) return std::unexpected(url.error());
    // The parsed target replaces the whole base URL, including its path. A target that does not
    // parse makes NewClient fail.
    client.baseUrl = std::move(*url);
    return core::Ok();
  };
}

ConfigOption WithHttpClient(std::shared_ptr<http::HttpClient> httpClient) {
  return [httpClient = std::move(httpClient)](Client& client) {
    client.c = httpClient;
    return core::Ok();
  };
}

ConfigOption AddRequestInterceptor(RequestInterceptor interceptor) {
  return [interceptor = std::move(interceptor)](Client& client) {
    client.reqInt.push_back(interceptor);
    return core::Ok();
  };
}

ConfigOption AddResponseInterceptor(ResponseInterceptor interceptor) {
  return [interceptor = std::move(interceptor)](Client& client) {
    client.respInt.push_back(interceptor);
    return core::Ok();
  };
}

}  // namespace velquarin
