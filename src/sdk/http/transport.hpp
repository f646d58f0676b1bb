#pragma once
// Transports turn one request into one response. The libcurl transport is the
// default; wrappers (the bearer token) and test doubles are transports too.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "sdk/http/message.hpp"
#include "sdk/http/proxy.hpp"

namespace velquarin::http {

using Transport = std::function<core::Result<Response>(Request&)>;
using TransportFactory = std::function<Transport()>;

struct CurlSettings {
  ProxySelector Proxies;
  // The trusted certificates: a PEM file and a directory list in place of the
  // system's (SSL_CERT_FILE, SSL_CERT_DIR); empty keeps the system's.
  std::string CaFile;
  std::string CaDir;
  // Up to the end of the TLS handshake (proxy included); the transfer after
  // it has no time limit.
  std::chrono::milliseconds ConnectTimeout{30'000};
  // An answer whose headers and body together hold more is refused.
  std::size_t MaxResponseBytes = std::size_t{256} << 20;
};

// The settings that the proxy and certificate variables of an environment
// give; the others keep their defaults.
CurlSettings CurlSettingsFrom(const core::EnvironmentLookup& lookup);

// What a transport returns for a request whose cancel flag was set while it
// was in flight; wrapping keeps it recognisable (Error::Is).
inline const core::Error ErrCanceled = core::Error::Sentinel("context canceled");

// A libcurl transport with an easy handle of its own. Every libcurl transport of
// the process shares one connection cache and one parsed CA store; curl is set
// up on the first request, never before.
Transport NewCurlTransport(CurlSettings settings);
// With the default settings: no proxy, the system's trusted certificates.
Transport NewCurlTransport();

// Closes the idle connections that libcurl transports keep for reuse.
void CloseIdleConnections();

// The HTTP client of one endpoint: a transport plus the client-side rules
// around it (redirects, how transport errors read).
class HttpClient {
 public:
  HttpClient() = default;
  explicit HttpClient(Transport t) : transport(std::move(t)) {}

  // Sends the request and follows up to 10 redirects. A transport error reads
  // `Get "URL": cause`. A request with a body or credentials is not
  // redirected to another origin (sdk/http/redirect.hpp).
  core::Result<Response> Do(Request request);

  // The transport in use; empty means a libcurl transport of the default
  // settings, made on first use.
  Transport transport;
};

}  // namespace velquarin::http
