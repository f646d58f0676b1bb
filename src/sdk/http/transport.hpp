#pragma once
// Transports turn one request into one response. The libcurl transport is the
// default; wrappers (the bearer token) and test doubles are transports too.

#include <functional>
#include <memory>

#include "core/error.hpp"
#include "sdk/http/message.hpp"

namespace velquarin::http {

using Transport = std::function<core::Result<Response>(Request&)>;

// A libcurl transport with an easy handle of its own. Every libcurl transport of
// the process shares one connection cache and one parsed CA store; curl is set
// up on the first request, never before.
Transport NewCurlTransport();

// Makes the transport of every HTTP client that was given none. It is the
// libcurl transport; tests may route requests elsewhere by replacing it.
extern std::function<Transport()> NewDefaultTransport;

// Closes the idle connections that libcurl transports keep for reuse.
void CloseIdleConnections();

// The HTTP client of one endpoint: a transport plus the client-side rules
// around it (redirects, how transport errors read).
class HttpClient {
 public:
  HttpClient() = default;
  explicit HttpClient(Transport t) : transport(std::move(t)) {}

  // Sends the request and follows up to 10 redirects. A transport error reads
  // `Get "URL": cause`. Credentials are not carried to another host.
  core::Result<Response> Do(Request request);

  // The transport in use; empty means a default transport made on first use.
  Transport transport;
};

}  // namespace velquarin::http
