#include "sdk/http/proxy.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace velquarin::http {
namespace {

std::string FirstSet(const core::EnvironmentLookup& lookup, const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    if (auto value = lookup(name); value && !value->empty()) return *std::move(value);
  }
  return {};
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// IPv4 addresses become IPv4-mapped IPv6 ones, so that one comparison serves both.
std::optional<std::array<std::uint8_t, 16>> ParseIp(const std::string& text) {
  std::array<std::uint8_t, 16> bytes{};
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    bytes[10] = bytes[11] = 0xff;
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&v4), 4, bytes.begin() + 12);
    return bytes;
  }
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1) return bytes;
  return std::nullopt;
}

bool IsV4(const std::array<std::uint8_t, 16>& ip) {
  return std::all_of(ip.begin(), ip.begin() + 10, [](std::uint8_t b) { return b == 0; }) && ip[10] == 0xff &&
         ip[11] == 0xff;
}

bool IsLoopback(const std::array<std::uint8_t, 16>& ip) {
  if (IsV4(ip)) return ip[12] == 127;
  std::array<std::uint8_t, 16> one{};
  one[15] = 1;
  return ip == one;
}

bool SamePrefix(const std::array<std::uint8_t, 16>& a, const std::array<std::uint8_t, 16>& b, int bits) {
  for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    const std::uint8_t mask = bits >= 8 ? 0xff : static_cast<std::uint8_t>(0xff << (8 - bits));
    if ((a[i] & mask) != (b[i] & mask)) return false;
  }
  return true;
}

// "host:port" or "[v6]:port" split; nullopt when there is no port.
std::optional<std::pair<std::string, std::string>> SplitHostPort(std::string_view entry) {
  if (entry.starts_with('[')) {
    const auto close = entry.find(']');
    if (close == std::string_view::npos || close + 1 >= entry.size() || entry[close + 1] != ':') return std::nullopt;
    return std::pair{std::string(entry.substr(1, close - 1)), std::string(entry.substr(close + 2))};
  }
  const auto colon = entry.find(':');
  if (colon == std::string_view::npos || entry.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
  return std::pair{std::string(entry.substr(0, colon)), std::string(entry.substr(colon + 1))};
}

// A proxy named without a scheme is an HTTP proxy.
std::string ProxyUrl(const std::string& value) {
  if (value.empty()) return {};
  const auto parsed = Url::Parse(value);
  if (parsed && !parsed->host.empty() &&
      (parsed->scheme == "http" || parsed->scheme == "https" || parsed->scheme == "socks5" ||
       parsed->scheme == "socks5h")) {
    return value;
  }
  return "http://" + value;
}

// A scheme without a default port is matched against NO_PROXY as port 80.
std::string DefaultPort(const Url& target) {
  std::string port = target.Port();
  return port.empty() ? "80" : port;
}

}  // namespace

ProxyEnvironment ProxyEnvironmentFrom(const core::EnvironmentLookup& lookup) {
  const auto method = lookup("REQUEST_METHOD");
  return ProxyEnvironment{
      .HttpProxy = FirstSet(lookup, "HTTP_PROXY", "http_proxy"),
      .HttpsProxy = FirstSet(lookup, "HTTPS_PROXY", "https_proxy"),
      .NoProxy = FirstSet(lookup, "NO_PROXY", "no_proxy"),
      .Cgi = method && !method->empty(),
  };
}

ProxySelector::ProxySelector(const ProxyEnvironment& environment)
    : http_(ProxyUrl(environment.HttpProxy)), https_(ProxyUrl(environment.HttpsProxy)), cgi_(environment.Cgi) {
  std::string_view rest = environment.NoProxy;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string entry = Lower(Trim(rest.substr(0, comma)));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*") {
      none_ = true;
      return;
    }
    if (const auto slash = entry.find('/'); slash != std::string::npos) {
      const auto ip = ParseIp(entry.substr(0, slash));
      char* end = nullptr;
      const long bits = std::strtol(entry.c_str() + slash + 1, &end, 10);
      const long most = ip && IsV4(*ip) ? 32 : 128;
      if (ip && *end == '\0' && end != entry.c_str() + slash + 1 && bits >= 0 && bits <= most) {
        addresses_.push_back(Address{*ip, static_cast<int>(bits + (most == 32 ? 96 : 0)), ""});
      }
      continue;
    }
    std::string host = entry;
    std::string port;
    if (auto split = SplitHostPort(entry)) std::tie(host, port) = *split;
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) continue;
    if (const auto ip = ParseIp(host)) {
      addresses_.push_back(Address{*ip, 128, port});
      continue;
    }
    if (host.starts_with("*.")) host.erase(0, 1);
    const bool itself = !host.starts_with('.');
    domains_.push_back(Domain{itself ? "." + host : host, itself, port});
  }
}

bool ProxySelector::Direct(const Url& target) const {
  const std::string host = Lower(target.Hostname());
  if (host == "localhost") return true;
  const std::string port = DefaultPort(target);
  if (const auto ip = ParseIp(host)) {
    if (IsLoopback(*ip)) return true;
    for (const Address& a : addresses_) {
      if (SamePrefix(a.bytes, *ip, a.prefix) && (a.port.empty() || a.port == port)) return true;
    }
  }
  for (const Domain& d : domains_) {
    const bool below = host.ends_with(d.suffix);
    const bool same = d.itself && host == std::string_view(d.suffix).substr(1);
    if ((below || same) && (d.port.empty() || d.port == port)) return true;
  }
  return none_;
}

core::Result<std::string> ProxySelector::ProxyFor(const Url& target) const {
  const std::string* proxy = nullptr;
  if (target.scheme == "https") {
    proxy = &https_;
  } else if (target.scheme == "http") {
    proxy = &http_;
    if (!proxy->empty() && cgi_) return core::Fail("refusing to use HTTP_PROXY value in CGI environment");
  }
  if (proxy == nullptr || proxy->empty() || Direct(target)) return std::string();
  return *proxy;
}

}  // namespace velquarin::http
