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
};

// The variables as lookup gives them: upper-case names first; an empty value
// counts as unset.
ProxyEnvironment ProxyEnvironmentFrom(const core::EnvironmentLookup& lookup);

class ProxySelector {
 public:
  ProxySelector() = default;
  explicit ProxySelector(const ProxyEnvironment& environment);

  // The proxy URL for the target, "" to connect directly.
  [[nodiscard]] core::Result<std::string> ProxyFor(const Url& target) const;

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

  std::string http_;
  std::string https_;
  bool cgi_ = false;
  bool none_ = false;  // NO_PROXY=*
  std::vector<Address> addresses_;
  std::vector<Domain> domains_;
};

}  // namespace velquarin::http
