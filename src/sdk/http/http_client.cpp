#include "sdk/http/transport.hpp"

#include "core/gotext.hpp"
#include "sdk/http/url.hpp"

namespace velquarin::http {
namespace {

using namespace std::string_view_literals;

constexpr int kMaxRedirects = 10;

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

core::Error TransportError(const Request& request, const core::Error& cause) {
  return cause.Wrap(fmt::format("{} {}", core::MethodTitle(request.method), core::Quote(RedactedUrl(request.url))));
}

// What the transport refuses before any connection is made.
core::Status CheckTarget(std::string_view url) {
  const auto parsed = Url::Parse(url);
  if (!parsed) return std::unexpected(parsed.error());
  if (parsed->scheme != "http" && parsed->scheme != "https") {
    return core::Failf("unsupported protocol scheme {}", core::Quote(parsed->scheme));
  }
  if (parsed->host.empty()) return core::Fail("http: no Host in request URL");
  return core::Ok();
}

}  // namespace

core::Result<Response> HttpClient::Do(Request request) {
  if (!transport) transport = NewCurlTransport();
  const auto origin = Url::Parse(request.url);
  const std::string origin_host = origin ? origin->host : std::string();
  const std::string origin_scheme = origin ? origin->scheme : std::string();
  for (int redirects = 0;; ++redirects) {
    auto status = CheckTarget(request.url);
    if (status) status = CheckHeaders(request.header);
    if (!status) return std::unexpected(TransportError(request, status.error()));
    auto response = transport(request);
    if (!response) return std::unexpected(TransportError(request, response.error()));
    const std::string location = response->header.Get("Location");
    if (!IsRedirect(response->status) || location.empty()) return response;
    if (redirects == kMaxRedirects) {
      return std::unexpected(TransportError(request, core::Error("stopped after 10 redirects")));
    }
    const auto current = Url::Parse(request.url);
    const auto target = Url::Parse(location);
    if (!current || !target) {
      return std::unexpected(TransportError(
          request, core::Error(fmt::format("failed to parse Location header {}", core::Quote(location)))));
    }
    const Url next = current->ResolveReference(*target);
    request.url = next.String();
    if (response->status <= 303 && request.method != "HEAD") {
      request.method = "GET";
      request.body.clear();
      request.body_stream.reset();
      request.header.Del("Content-Type");
      request.header.Del("Content-Length");
    }
    // Another host, or the same one over another scheme (https to http would
    // send the token in clear): credentials stay behind.
    if (next.host != origin_host || next.scheme != origin_scheme) {
      request.off_origin = true;
      request.header.Del("Authorization");
      request.header.Del("Www-Authenticate");
      request.header.Del("Cookie");
      request.header.Del("Cookie2");
      request.header.Del("Proxy-Authorization");
    }
  }
}

}  // namespace velquarin::http
