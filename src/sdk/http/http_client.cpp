/*
 * HttpClient::Do sends a request through the client's transport, which is a libcurl transport
 * unless another is set, and follows redirects itself. Each hop checks the URL and headers, sends,
 * and, on a redirect status with a Location, resolves that against the current URL and asks
 * DecideRedirect whether to follow. It then rewrites the request: turning it into a GET drops the
 * body and its headers, and leaving the origin strips credentials and sets off_origin. Each error
 * is wrapped with the method and the redacted URL.
 */
#include "sdk/http/transport.hpp"

#include "core/gotext.hpp"
#include "sdk/http/redirect.hpp"
#include "sdk/http/url.hpp"

namespace velquarin::http {
namespace {

using namespace std::string_view_literals;

constexpr int kMaxRedirects = 10;

// 300 and 304 are not listed, so those come back as ordinary responses.
bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

core::Error TransportError(const Request& request, const core::Error& cause) {
  return cause.Wrap(fmt::format("{} {}", core::MethodTitle(request.method), core::Quote(RedactedUrl(request.url))));
}

// What the transport refuses before any connection is made: `parsed` is the
// request's URL as Url::Parse read it.
core::Status CheckTarget(const core::Result<Url>& parsed) {
  // A URL that does not parse fails with the parser's own error.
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
  // The URL of each hop, parsed once for the checks and the next redirect.
  auto target = Url::Parse(request.url);
  // When the first URL does not parse, the first CheckTarget fails, so the empty Url is never
  // compared.
  const Url origin = target ? *target : Url();
  for (int redirects = 0;; ++redirects) {
    auto status = CheckTarget(target);
    if (status) status = CheckHeaders(request.header);
    if (!status) return std::unexpected(TransportError(request, status.error()));
    auto response = transport(request);
    if (!response) return std::unexpected(TransportError(request, response.error()));
    const std::string location = response->header.Get("Location");
    // A redirect status without a Location is returned like any other response.
    if (!IsRedirect(response->status) || location.empty()) return response;
    // redirects counts the hops already followed. When the response after 10 followed hops is
    // again a redirect, the request fails.
    if (redirects == kMaxRedirects) {
      return std::unexpected(TransportError(request, core::Error("stopped after 10 redirects")));
    }
    const auto location_url = Url::Parse(location);
    if (!target || !location_url) {
      return std::unexpected(
          TransportError(request, core::Error(fmt::format("failed to parse Location header {}",
                                                          core::Quote(core::OutsideText(RedactedUrl(location)))))));
    }
    const Url next = target->ResolveReference(*location_url);
    // Decided on the request as it was sent, before a redirect turns it into a GET.
    const RedirectDecision decision = DecideRedirect(request, origin, next);
    if (decision.action == RedirectAction::Refuse) {
      return std::unexpected(TransportError(
          request,
          core::Error(fmt::format("not following the redirect to {}: another origin, and the request "
                                  "carries {}",
                                  core::Quote(core::OutsideText(RedactedUrl(next.String()))), decision.carried))));
    }
    request.url = next.String();
    // Parsed again from the string that is sent, so the next CheckTarget checks exactly that.
    target = Url::Parse(request.url);
    if (RedirectsAsGet(response->status, request.method)) {
      request.method = "GET";
      request.body.clear();
      request.body_stream.reset();
      request.header.Del("Content-Type");
      request.header.Del("Content-Length");
    }
    // The request may still hold headers set by the caller, so credentials are removed here, and
    // off_origin keeps wrappers from adding new ones.
    if (decision.action == RedirectAction::FollowStripped) {
      request.off_origin = true;
      request.header.Del("Www-Authenticate");
      request.header.Del("Cookie");
      request.header.Del("Cookie2");
      request.header.Del("Proxy-Authorization");
    }
  }
}

}  // namespace velquarin::http
