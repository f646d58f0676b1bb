#include "sdk/http/proxy.hpp"

#include <gtest/gtest.h>

#include "support/environment.hpp"

namespace velquarin::http {
namespace {

struct Case {
  const char* name;
  ProxyEnvironment environment;
  const char* url;
  const char* want;  // "" for a direct connection
};

ProxyEnvironment Proxies(const char* no_proxy) {
  return {.HttpProxy = "http://plain.proxy:3128", .HttpsProxy = "tls.proxy:8080", .NoProxy = no_proxy, .Cgi = false};
}

ProxyEnvironment HttpsProxy(std::string value) {
  ProxyEnvironment environment;
  environment.HttpsProxy = std::move(value);
  return environment;
}

TEST(ProxySelector, ChoosesByTheTargetsSchemeAndNoProxy) {
  const Case cases[] = {
      {"https uses HTTPS_PROXY, given without scheme", Proxies(""), "https://auth.velquarin.example/oauth/token",
       "http://tls.proxy:8080"},
      {"http uses HTTP_PROXY", Proxies(""), "http://acme.api.velquarin.example/x", "http://plain.proxy:3128"},
      {"no proxy variables", {}, "https://auth.velquarin.example/", ""},
      {"only HTTP_PROXY leaves https direct",
       {.HttpProxy = "p:1", .HttpsProxy = "", .NoProxy = "", .Cgi = false},
       "https://h.example/",
       ""},
      {"localhost is always direct", Proxies(""), "http://localhost:8080/", ""},
      {"loopback IPv4 is always direct", Proxies(""), "http://127.0.0.1:9/", ""},
      {"loopback IPv6 is always direct", Proxies(""), "https://[::1]:9/", ""},
      {"a domain matches itself", Proxies("velquarin.example"), "https://velquarin.example/", ""},
      {"a domain matches below it", Proxies("velquarin.example"), "https://auth.velquarin.example/", ""},
      {"a domain does not match a longer name", Proxies("velquarin.example"), "https://xvelquarin.example/",
       "http://tls.proxy:8080"},
      {"a leading dot matches only below", Proxies(".velquarin.example"), "https://velquarin.example/",
       "http://tls.proxy:8080"},
      {"a leading star and dot", Proxies("*.velquarin.example"), "https://auth.velquarin.example/", ""},
      {"entries trimmed, case ignored", Proxies(" other.org , VELQUARIN.example "), "https://Auth.Velquarin.Example/",
       ""},
      {"a port limits the match", Proxies("velquarin.example:8443"), "https://auth.velquarin.example/",
       "http://tls.proxy:8080"},
      {"the default port of the scheme counts", Proxies("velquarin.example:443"), "https://auth.velquarin.example/",
       ""},
      {"a star matches everything", Proxies("*"), "https://auth.velquarin.example/", ""},
      {"an address", Proxies("10.1.2.3"), "http://10.1.2.3/", ""},
      {"an address block", Proxies("10.0.0.0/8"), "http://10.200.0.1:81/", ""},
      {"outside the block", Proxies("10.0.0.0/8"), "http://11.0.0.1/", "http://plain.proxy:3128"},
      {"an IPv6 block", Proxies("fd00::/8"), "https://[fd12::1]/", ""},
      {"a block does not match names", Proxies("10.0.0.0/8"), "http://ten.example/", "http://plain.proxy:3128"},
      {"a malformed entry is passed over", Proxies(":80,10.0.0.0/99"), "http://10.0.0.1/", "http://plain.proxy:3128"},
  };
  for (const Case& c : cases) {
    const auto target = Url::Parse(c.url);
    ASSERT_TRUE(target) << c.name;
    const auto proxy = ProxySelector(c.environment).ProxyFor(*target);
    ASSERT_TRUE(proxy) << c.name << ": " << proxy.error().message();
    EXPECT_EQ(proxy->Url, c.want) << c.name;
  }
}

TEST(ProxySelector, RefusesHttpProxyInACgiProgram) {
  ProxyEnvironment environment = Proxies("");
  environment.Cgi = true;
  const ProxySelector selector(environment);
  const auto plain = selector.ProxyFor(*Url::Parse("http://h.example/"));
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().message(), "refusing to use HTTP_PROXY value in CGI environment");
  // HTTPS_PROXY cannot come from a request header, so it still counts.
  EXPECT_EQ(selector.ProxyFor(*Url::Parse("https://h.example/")).value().Url, "http://tls.proxy:8080");
}

// libcurl is given the proxy's URL without user information and the user
// name and password decoded beside it, so that nothing they hold makes it
// pass the proxy over.
TEST(ProxySelector, HandsTheUserInformationOverApartFromTheUrl) {
  struct Case {
    const char* name;
    std::string value;
    std::string url;
    bool has_user;
    std::string user;
    std::string password;
  };
  const Case cases[] = {
      {"control bytes", "http://ali%01ce:se%0Acret%7F@127.0.0.1:3128", "http://127.0.0.1:3128", true,
       "ali\x01"
       "ce",
       "se\ncret\x7f"},
      {"escaped delimiters", "http://a%40b:p%2Fw%3A@proxy.example:3128/", "http://proxy.example:3128", true, "a@b",
       "p/w:"},
      {"an unescaped @ in the password: the last @ ends it", "http://alice:p@ss@proxy.example:3128",
       "http://proxy.example:3128", true, "alice", "p@ss"},
      {"a plus stays", "http://a+b:c+d@proxy.example", "http://proxy.example", true, "a+b", "c+d"},
      {"a user alone", "socks5h://token@proxy.example:1080", "socks5h://proxy.example:1080", true, "token", ""},
      {"no user information", "HTTPS://Proxy.example", "https://Proxy.example", false, "", ""},
      {"no scheme, an empty port", "proxy.example:", "http://proxy.example", false, "", ""},
      {"a port with a leading zero", "proxy.example:03128", "http://proxy.example:3128", false, "", ""},
      {"IPv6", "http://u:p@[::1]:3128", "http://[::1]:3128", true, "u", "p"},
  };
  for (const Case& c : cases) {
    const auto proxy =
        ProxySelector(HttpsProxy(c.value)).ProxyFor(*Url::Parse("https://auth.velquarin.example/oauth/token"));
    ASSERT_TRUE(proxy) << c.name << ": " << proxy.error().message();
    EXPECT_EQ(proxy->Url, c.url) << c.name;
    EXPECT_EQ(proxy->HasUser, c.has_user) << c.name;
    EXPECT_EQ(proxy->User, c.user) << c.name;
    EXPECT_EQ(proxy->Password, c.password) << c.name;
  }
}

// A proxy that applies but cannot be used fails the request with an error
// that names its variable and hides its password; it never leaves the
// request to go direct.
TEST(ProxySelector, RefusesAProxyItCannotUse) {
  struct Case {
    const char* name;
    std::string value;
    std::string error;
  };
  const Case cases[] = {
      {"NUL in the user name", "http://ali%00ce:s3cret@127.0.0.1:3128",
       R"(cannot use the proxy HTTPS_PROXY="http://ali%00ce:***@127.0.0.1:3128": its user name holds a NUL byte (%00))"},
      {"NUL in the password", "http://alice:s3%00cret@127.0.0.1:3128",
       R"(cannot use the proxy HTTPS_PROXY="http://alice:***@127.0.0.1:3128": its password holds a NUL byte (%00))"},
      {"a malformed escape", "http://alice:s3%zcret@127.0.0.1:3128",
       R"(cannot use the proxy HTTPS_PROXY="http://alice:***@127.0.0.1:3128": its user information holds a malformed %-escape)"},
      {"an unsupported scheme", "socks4://alice:s3cret@proxy.example:1080",
       R"(cannot use the proxy HTTPS_PROXY="socks4://alice:***@proxy.example:1080": unsupported scheme "socks4")"},
      {"a scheme without slashes", "http:alice:s3cret@proxy.example",
       R"(cannot use the proxy HTTPS_PROXY="http:***@proxy.example": no "//" after its scheme)"},
      {"no host", "http://alice:s3cret@:3128",
       R"(cannot use the proxy HTTPS_PROXY="http://alice:***@:3128": it names no host)"},
      {"a port above 65535, no scheme", "alice:s3cret@proxy.example:65536",
       R"(cannot use the proxy HTTPS_PROXY="http://alice:***@proxy.example:65536": its port is out of range)"},
      {"port 0", "http://proxy.example:0",
       R"(cannot use the proxy HTTPS_PROXY="http://proxy.example:0": its port is out of range)"},
      {"two ports", "http://proxy.example:1:2",
       R"(cannot use the proxy HTTPS_PROXY="http://proxy.example:1:2": its port is not a number)"},
      {"a blank in the host", "http://alice:s3cret@pro xy.example",
       R"(cannot use the proxy HTTPS_PROXY="http://alice:***@pro xy.example": its host name holds a character that no host name holds)"},
      {"not an IPv6 address", "http://[::g]:3128",
       R"(cannot use the proxy HTTPS_PROXY="http://[::g]:3128": its host is no IPv6 address)"},
      // The digits before the "/" would pass for a port.
      {"a slash in the password", "http://alice:12345/cret@proxy.example",
       R"(cannot use the proxy HTTPS_PROXY="http://alice:***@proxy.example": an "@" follows its host; write a "/", "?" or "#" of a password as %2F, %3F or %23)"},
      {"a control character", "http://alice:s3\x01cret@proxy.example",
       R"(cannot use the proxy HTTPS_PROXY="http://alice:***@proxy.example": parse "http://alice:***@proxy.example": net/url: invalid control character in URL)"},
  };
  const Url target = *Url::Parse("https://auth.velquarin.example/oauth/token");
  for (const Case& c : cases) {
    const auto proxy = ProxySelector(HttpsProxy(c.value)).ProxyFor(target);
    ASSERT_FALSE(proxy) << c.name << ": " << proxy->Url;
    EXPECT_EQ(proxy.error().message(), c.error) << c.name;
    EXPECT_EQ(proxy.error().message().find("cret"), std::string::npos) << c.name;
  }

  // Named as it was set, and only where it applies.
  const ProxySelector lower(ProxyEnvironmentFrom(
      testing::LookupIn({{"https_proxy", "http://ali%00ce@127.0.0.1:3128"}, {"NO_PROXY", "direct.example"}})));
  const auto refused = lower.ProxyFor(target);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("cannot use the proxy https_proxy=")) << refused.error().message();
  for (const char* direct : {"http://auth.velquarin.example/", "https://direct.example/", "https://127.0.0.1:9/"}) {
    const auto proxy = lower.ProxyFor(*Url::Parse(direct));
    ASSERT_TRUE(proxy) << direct << ": " << proxy.error().message();
    EXPECT_EQ(proxy->Url, "") << direct;
  }
}

TEST(ProxySelector, UpperCaseNamesComeFirst) {
  const ProxyEnvironment environment = ProxyEnvironmentFrom(testing::LookupIn({{"HTTPS_PROXY", "upper:1"},
                                                                               {"https_proxy", "lower:1"},
                                                                               {"HTTP_PROXY", ""},
                                                                               {"http_proxy", "lower:2"},
                                                                               {"NO_PROXY", ""},
                                                                               {"no_proxy", "direct.example"},
                                                                               {"REQUEST_METHOD", ""}}));
  EXPECT_EQ(environment.HttpsProxy, "upper:1");
  EXPECT_EQ(environment.HttpProxy, "lower:2");  // an empty upper-case value counts as unset
  EXPECT_EQ(environment.NoProxy, "direct.example");
  EXPECT_FALSE(environment.Cgi);  // an empty REQUEST_METHOD too
  EXPECT_TRUE(ProxyEnvironmentFrom(testing::LookupIn({{"REQUEST_METHOD", "GET"}})).Cgi);
}

}  // namespace
}  // namespace velquarin::http
