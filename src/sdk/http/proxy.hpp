#pragma once
// Which proxy, if any, a request goes through: HTTPS_PROXY for https URLs,
// HTTP_PROXY for http ones, NO_PROXY naming the hosts that are reached
// directly, each also in lower case. The local machine is always reached
// directly.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/environment.hpp"
#include "core/error.hpp"
#include "sdk/http/url.hpp"

namespace velquarin::http {

struct ProxyEnvironment {
  std::string HttpProxy;
  std::string HttpsProxy;
  std::string NoProxy;
  // Run as a CGI program, where HTTP_PROXY may come from a request's "Proxy" header.
  bool Cgi = false;
  // The variables the two proxies came from, upper or lower case, as errors name them.
  std::string HttpProxyName = "HTTP_PROXY";
  std::string HttpsProxyName = "HTTPS_PROXY";
};

// A proxy as libcurl is given it: the URL reduced to scheme, host and port,
// and the user information decoded beside it. libcurl passes over a proxy
// whose URL holds user information that decodes to a control byte, without a
// word, and connects directly; given on their own, the name and password
// reach the proxy whatever they hold.
struct Proxy {
  std::string Url;  // "" to connect directly
  bool HasUser = false;
  std::string User;
  std::string Password;
};

// The variables as lookup gives them: upper-case names first; an empty value
// counts as unset.
ProxyEnvironment ProxyEnvironmentFrom(const core::EnvironmentLookup& lookup);

class ProxySelector {
 public:
  ProxySelector() = default;
  explicit ProxySelector(const ProxyEnvironment& environment);

  // The proxy for the target, one with an empty URL to connect directly. A
  // proxy that applies but cannot be used is an error naming its variable,
  // never a direct connection.
  [[nodiscard]] core::Result<Proxy> ProxyFor(const Url& target) const;

 private:
  struct Address {
    std::array<std::uint8_t, 16> bytes{};  // IPv4 as IPv4-mapped IPv6
    int prefix = 128;                      // bits that must match
    std::string port;                      // "" for every port
  };
  struct Domain {
    std::string suffix;  // ".example.com"
    bool itself = false;
    std::string port;
  };
  [[nodiscard]] bool Direct(const Url& target) const;

  core::Result<Proxy> http_;
  core::Result<Proxy> https_;
  bool cgi_ = false;
  bool none_ = false;  // NO_PROXY=*
  std::vector<Address> addresses_;
  std::vector<Domain> domains_;
};

}  // namespace velquarin::http
