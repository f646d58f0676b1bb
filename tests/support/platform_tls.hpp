#pragma once
// The platform's fixed host names reached as a user behind an inspecting
// proxy reaches them: the fake serves TLS with a certificate for those names,
// signed by a CA made for the test, and a proxy tunnels CONNECT to it. A
// program run with Environment() sends its token requests for
// https://auth.velquarin.example to the fake.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "sdk/http/transport.hpp"
#include "support/connect_proxy.hpp"
#include "support/fake_platform.hpp"

namespace velquarin::testing {

class PlatformTls {
 public:
  // Makes the CA, writes it to `dir`/ca.pem, and starts the TLS listener and
  // the proxy. The server must outlive the returned object.
  static core::Result<std::unique_ptr<PlatformTls>> Start(FakePlatform& server, const std::string& dir);

  [[nodiscard]] const std::string& CaFile() const { return ca_file_; }
  [[nodiscard]] std::string ProxyUrl() const { return proxy_->Url(); }
  // The request lines the proxy saw ("CONNECT auth.velquarin.example:443 HTTP/1.1").
  [[nodiscard]] std::vector<std::string> ProxyRequestLines() const { return proxy_->RequestLines(); }
  // The Proxy-Authorization header of each, "" when it had none.
  [[nodiscard]] std::vector<std::string> ProxyAuthorizations() const { return proxy_->Authorizations(); }

  // For a program run: HTTPS_PROXY and HTTP_PROXY at the proxy, SSL_CERT_FILE
  // at the CA; the lower-case forms, NO_PROXY and SSL_CERT_DIR removed.
  [[nodiscard]] std::map<std::string, std::optional<std::string>> Environment() const;
  // The same for a transport made in-process.
  [[nodiscard]] http::CurlSettings TransportSettings() const;

 private:
  PlatformTls() = default;
  std::string ca_file_;
  std::unique_ptr<ConnectProxy> proxy_;
};

}  // namespace velquarin::testing
