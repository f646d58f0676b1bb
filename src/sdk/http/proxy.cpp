#include "sdk/http/proxy.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "core/gotext.hpp"

namespace velquarin::http {
namespace {

// The value and the name of the first variable set; the upper-case name when neither is.
std::pair<std::string, std::string> FirstSet(const core::EnvironmentLookup& lookup, const char* upper,
                                             const char* lower) {
  for (const char* name : {upper, lower}) {
    if (auto value = lookup(name); value && !value->empty()) return {*std::move(value), name};
  }
  return {"", upper};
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

bool KnownScheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "socks5" || scheme == "socks5h";
}

// How an error shows a proxy's URL. A proxy's URL has no path, so an "@"
// after its host can only end a password that a "/" cut short: all up to the
// last "@" is hidden, as in a URL that does not parse.
std::string Shown(std::string_view url) { return HideUserInfo(RedactedUrl(url)); }

// Why libcurl would read the host of a proxy's URL otherwise than it is read
// here, or refuse it; "" when it reads it the same. `out` is the host as
// libcurl is given it. Nothing of the host is quoted: a password with a "/"
// in it ends up there.
std::string HostFault(std::string_view host, std::string& out) {
  std::string_view name = host;
  std::string_view port;
  if (name.starts_with('[')) {
    const auto close = name.find(']');
    if (close == std::string_view::npos) return "its IPv6 address has no \"]\"";
    port = name.substr(close + 1);
    name = name.substr(1, close - 1);
    std::array<std::uint8_t, 16> address{};
    if (inet_pton(AF_INET6, std::string(name).c_str(), address.data()) != 1) return "its host is no IPv6 address";
    if (!port.empty() && port[0] != ':') return "text follows its IPv6 address";
    out = "[" + std::string(name) + "]";
  } else {
    const auto colon = name.find(':');
    if (colon != std::string_view::npos) port = name.substr(colon);
    name = name.substr(0, colon);
    if (name.empty()) return "it names no host";
    for (const char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      // Bytes of a UTF-8 name are left to libcurl's international names.
      if (!std::isalnum(byte) && c != '-' && c != '.' && c != '_' && c != '~' && byte < 0x80) {
        return "its host name holds a character that no host name holds";
      }
    }
    out = std::string(name);
  }
  if (port.size() > 1) {
    port.remove_prefix(1);
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (ec == std::errc::result_out_of_range ||
        (ec == std::errc() && end == port.data() + port.size() && (number == 0 || number > 65535))) {
      return "its port is out of range";
    }
    if (ec != std::errc() || end != port.data() + port.size()) return "its port is not a number";
    out += ":" + std::to_string(number);
  }
  return "";
}

// The proxy a variable names, or why it cannot be used. A value without a
// scheme names an HTTP proxy.
core::Result<Proxy> ParseProxy(const std::string& name, const std::string& value) {
  if (value.empty()) return Proxy{};
  const std::size_t scheme_length = SchemeLength(value);
  const std::string scheme = Lower(std::string_view(value).substr(0, scheme_length));
  const bool slashes = scheme_length > 0 && std::string_view(value).substr(scheme_length).starts_with("://");
  const std::string url = slashes || KnownScheme(scheme) ? value : "http://" + value;
  const auto refuse = [&](std::string_view why) -> core::Result<Proxy> {
    return core::Failf("cannot use the proxy {}={}: {}", name, core::Quote(Shown(url)), why);
  };
  if (!KnownScheme(scheme) && slashes) return refuse(fmt::format("unsupported scheme {}", core::Quote(scheme)));
  if (KnownScheme(scheme) && !slashes) return refuse("no \"//\" after its scheme");
  const auto parsed = Url::Parse(url);
  if (!parsed) return refuse(parsed.error().message());
  // libcurl ignores what follows the host, and there the rest of a password
  // would be lost while its start passed for a host and port.
  if ((parsed->path + parsed->raw_query + parsed->fragment).find('@') != std::string::npos) {
    return refuse(R"(an "@" follows its host; write a "/", "?" or "#" of a password as %2F, %3F or %23)");
  }
  Proxy proxy;
  if (std::string why = HostFault(parsed->host, proxy.Url); !why.empty()) return refuse(why);
  proxy.Url = parsed->scheme + "://" + proxy.Url;
  proxy.HasUser = !parsed->user_info.empty();
  const auto colon = parsed->user_info.find(':');
  if (!core::PercentUnescape(std::string_view(parsed->user_info).substr(0, colon), proxy.User) ||
      !core::PercentUnescape(colon == std::string::npos ? "" : std::string_view(parsed->user_info).substr(colon + 1),
                             proxy.Password)) {
    return refuse("its user information holds a malformed %-escape");
  }
  // No C string carries a NUL, and libcurl takes its texts as C strings.
  if (proxy.User.find('\0') != std::string::npos) return refuse("its user name holds a NUL byte (%00)");
  if (proxy.Password.find('\0') != std::string::npos) return refuse("its password holds a NUL byte (%00)");
  return proxy;
}

// A scheme without a default port is matched against NO_PROXY as port 80.
std::string DefaultPort(const Url& target) {
  std::string port = target.Port();
  return port.empty() ? "80" : port;
}

}  // namespace

ProxyEnvironment ProxyEnvironmentFrom(const core::EnvironmentLookup& lookup) {
  const auto method = lookup("REQUEST_METHOD");
  auto [http, http_name] = FirstSet(lookup, "HTTP_PROXY", "http_proxy");
  auto [https, https_name] = FirstSet(lookup, "HTTPS_PROXY", "https_proxy");
  return ProxyEnvironment{
      .HttpProxy = std::move(http),
      .HttpsProxy = std::move(https),
      .NoProxy = FirstSet(lookup, "NO_PROXY", "no_proxy").first,
      .Cgi = method && !method->empty(),
      .HttpProxyName = std::move(http_name),
      .HttpsProxyName = std::move(https_name),
  };
}

ProxySelector::ProxySelector(const ProxyEnvironment& environment)
    : http_(ParseProxy(environment.HttpProxyName, environment.HttpProxy)),
      https_(ParseProxy(environment.HttpsProxyName, environment.HttpsProxy)),
      cgi_(environment.Cgi) {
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

core::Result<Proxy> ProxySelector::ProxyFor(const Url& target) const {
  const core::Result<Proxy>* proxy = nullptr;
  if (target.scheme == "https") {
    proxy = &https_;
  } else if (target.scheme == "http") {
    proxy = &http_;
    if ((!*proxy || !(*proxy)->Url.empty()) && cgi_) {
      return core::Fail("refusing to use HTTP_PROXY value in CGI environment");
    }
  }
  if (proxy == nullptr || (*proxy && (*proxy)->Url.empty()) || Direct(target)) return Proxy{};
  return *proxy;
}

}  // namespace velquarin::http
