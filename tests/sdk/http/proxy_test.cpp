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
    EXPECT_EQ(*proxy, c.want) << c.name;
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
  EXPECT_EQ(selector.ProxyFor(*Url::Parse("https://h.example/")).value(), "http://tls.proxy:8080");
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
