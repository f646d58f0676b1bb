/*
 * Sets up the TLS side of the fake platform: a test CA issues one certificate for the platform's
 * fixed host names, the CA certificate goes to a PEM file, the server serves TLS with that
 * identity, and a CONNECT proxy starts with both the TLS port and the server's plain port.
 * Environment and TransportSettings then point a child program or an in-process transport at that
 * proxy and CA file.
 */
#include "support/platform_tls.hpp"

#include <fstream>

#include "sdk/hosts.hpp"

namespace velquarin::testing {

core::Result<std::unique_ptr<PlatformTls>> PlatformTls::Start(FakePlatform& server, const std::string& dir) {
  auto ca = TestCa::Make("velquarin test CA");
  if (!ca) return std::unexpected(ca.error());
  // The control planes are "<account>.api...", one level below the API hosts.
  auto identity = ca->Issue({
      std::string(hosts::kProdAuthHost),
      std::string(hosts::kDevAuthHost),
      std::string(hosts::kProdWebAppHost),
      std::string(hosts::kDevWebAppHost),
      "*." + std::string(hosts::kProdControlPlaneApiHost),
      "*." + std::string(hosts::kDevControlPlaneApiHost),
  });
  if (!identity) return std::unexpected(identity.error());
  std::unique_ptr<PlatformTls> tls(new PlatformTls());
  tls->ca_file_ = dir + "/ca.pem";
  // The CA file is written before any listener starts, so a failed write leaves nothing running.
  std::ofstream out(tls->ca_file_, std::ios::binary | std::ios::trunc);
  out << ca->CertificatePem();
  out.close();
  // Checked after close so that a failed flush also counts as a failure.
  if (!out) return core::Failf("write {}: cannot write", tls->ca_file_);

  auto tls_port = server.ServeTls(std::move(*identity));
  if (!tls_port) return std::unexpected(tls_port.error());
  auto proxy = ConnectProxy::Start(*tls_port, server.Port());
  if (!proxy) return std::unexpected(proxy.error());
  tls->proxy_ = std::move(*proxy);
  return tls;
}

std::map<std::string, std::optional<std::string>> PlatformTls::Environment() const {
  return {
      {"HTTPS_PROXY", ProxyUrl()},   {"HTTP_PROXY", ProxyUrl()},     {"SSL_CERT_FILE", ca_file_},
      {"https_proxy", std::nullopt}, {"http_proxy", std::nullopt},   {"NO_PROXY", std::nullopt},
      {"no_proxy", std::nullopt},    {"SSL_CERT_DIR", std::nullopt}, {"ALL_PROXY", std::nullopt},
      {"all_proxy", std::nullopt},
  };
}

http::CurlSettings PlatformTls::TransportSettings() const {
  http::CurlSettings settings;
  settings.Proxies = http::ProxySelector(
      http::ProxyEnvironment{.HttpProxy = ProxyUrl(), .HttpsProxy = ProxyUrl(), .NoProxy = "", .Cgi = false});
  settings.CaFile = ca_file_;
  return settings;
}

}  // namespace velquarin::testing
