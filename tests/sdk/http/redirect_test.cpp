// What a redirect may take along: the decision for each kind of request and
// each kind of target.

#include "sdk/http/redirect.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velquarin::http {
namespace {

Url Parsed(const std::string& text) {
  auto url = Url::Parse(text);
  EXPECT_TRUE(url) << text;
  return url.value_or(Url());
}

TEST(SameOrigin, ComparesSchemeHostAndPort) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"https://h.example/a", "https://h.example/b?c", true},
      {"https://h.example/", "HTTPS://H.Example/", true},
      {"https://h.example/", "https://h.example:443/", true},
      {"http://h.example:80/", "http://h.example/", true},
      {"http://[::1]:8080/", "http://[::1]:8080/x", true},
      {"https://h.example/", "http://h.example/", false},
      {"https://h.example/", "https://h.example:8443/", false},
      {"http://h.example:80/", "https://h.example:80/", false},
      {"https://h.example/", "https://g.example/", false},
      {"https://h.example/", "https://sub.h.example/", false},
      {"http://[::1]:8080/", "http://[::1]:8081/", false},
      {"http://127.0.0.1:1/", "http://localhost:1/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameOrigin(Parsed(c.a), Parsed(c.b)), c.same) << c.a << " " << c.b;
    EXPECT_EQ(SameOrigin(Parsed(c.b), Parsed(c.a)), c.same) << c.b << " " << c.a;
  }
}

TEST(DecideRedirect, LeavesTheOriginOnlyWithoutBodyOrCredentials) {
  const Url origin = Parsed("https://acme.api.velquarin.example/v1alpha2/secrets/plaintext");
  const Url same = Parsed("https://acme.api.velquarin.example/moved");
  const Url plain = Parsed("http://acme.api.velquarin.example/moved");
  const Url other = Parsed("https://evil.example/moved");
  const Url port = Parsed("https://acme.api.velquarin.example:8443/moved");

  struct Case {
    const char* name;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool streamed;
    Url target;
    RedirectAction action;
    std::string carried;
  };
  const std::vector<Case> cases = {
      {"same origin keeps everything",
       "POST",
       {{"Authorization", "Bearer t"}, {"Velquarin-Plaintext-Base64", "czM="}},
       "{}",
       false,
       same,
       RedirectAction::Follow,
       ""},
      {"bearer token to http",
       "GET",
       {{"Authorization", "Bearer t"}},
       "",
       false,
       plain,
       RedirectAction::Refuse,
       "the header Authorization"},
      {"secret value to another host",
       "POST",
       {{"velquarin-plaintext-base64", "czM="}},
       "",
       false,
       other,
       RedirectAction::Refuse,
       "the header Velquarin-Plaintext-Base64"},
      {"empty page token to another port",
       "GET",
       {{"Velquarin-Token", ""}},
       "",
       false,
       port,
       RedirectAction::Refuse,
       "the header Velquarin-Token"},
      {"form body to another host",
       "POST",
       {{"Content-Type", "application/x-www-form-urlencoded"}},
       "grant_type=refresh_token&refresh_token=r",
       false,
       other,
       RedirectAction::Refuse,
       "a body"},
      {"streamed body to another host", "POST", {}, "", true, other, RedirectAction::Refuse, "a body"},
      {"plain GET with a cookie",
       "GET",
       {{"Cookie", "session=1"}},
       "",
       false,
       other,
       RedirectAction::FollowStripped,
       ""},
      {"bodiless POST", "POST", {{"User-Agent", "u"}}, "", false, plain, RedirectAction::FollowStripped, ""},
  };
  for (const Case& c : cases) {
    Request request;
    request.method = c.method;
    request.url = origin.String();
    for (const auto& [name, value] : c.headers) request.header.Add(name, value);
    request.body = c.body;
    if (c.streamed) request.body_stream = BodyStream{.size = 0, .read = nullptr};
    const RedirectDecision decision = DecideRedirect(request, origin, c.target);
    EXPECT_EQ(decision.action, c.action) << c.name;
    EXPECT_EQ(decision.carried, c.carried) << c.name;
  }
}

// Only a POST (or a GET) becomes a bodiless GET on 301 and 302: an update or a
// delete answered with one is sent again as it was. 303 asks for a GET.
TEST(RedirectsAsGet, TurnsOnlyWhatTheStatusAllowsIntoAGet) {
  const std::vector<std::string> methods = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"};
  struct Case {
    int status;
    std::vector<std::string> as_get;  // the methods it turns into a GET
  };
  const Case cases[] = {
      {301, {"GET", "POST"}},
      {302, {"GET", "POST"}},
      {303, {"GET", "POST", "PUT", "PATCH", "DELETE"}},
      {307, {}},
      {308, {}},
  };
  for (const Case& c : cases) {
    for (const std::string& method : methods) {
      const bool want = std::find(c.as_get.begin(), c.as_get.end(), method) != c.as_get.end();
      EXPECT_EQ(RedirectsAsGet(c.status, method), want) << c.status << " " << method;
    }
  }
}

}  // namespace
}  // namespace velquarin::http
