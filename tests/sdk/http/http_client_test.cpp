// The client-side rules around a transport: redirects and how errors read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "sdk/client.hpp"
#include "sdk/http/transport.hpp"
#include "sdk/http/url.hpp"
#include "sdk/service/auth/context.hpp"
#include "support/fake_platform.hpp"
#include "support/platform_tls.hpp"
#include "support/recording_transport.hpp"
#include "support/scratch_dir.hpp"

namespace velquarin::http {
namespace {

using testing::FakePlatform;
using testing::PlatformTls;
using testing::RecordedRequest;
using testing::RecordingTransport;
using testing::Reply;

TEST(RedactedUrl, HidesOnlyThePassword) {
  struct Case {
    const char* name;
    const char* url;
    const char* want;
  };
  const Case cases[] = {
      {"user and password", "http://user:secret@host/a?b", "http://user:***@host/a?b"},
      {"password holding @", "https://u:p@ss@host:8/", "https://u:***@host:8/"},
      {"user alone", "http://user@host/", "http://user@host/"},
      {"no user information", "http://host/a", "http://host/a"},
      {"@ and : in the path only", "http://host/a:b@c", "http://host/a:b@c"},
      {"not a URL", "user:secret", "user:secret"},
      {"host that does not parse", "http://user:secret@host:bad/", "http://user:***@host:bad/"},
      {"password holding a / that ends the host", "http://u:s3cret/pw@host:8080", "http://u:***@host:8080"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactedUrl(c.url), c.want) << c.name;
}

TEST(HttpClient, APasswordInTheUrlNeverReachesAnError) {
  // Nothing listens on port 1 of the local machine.
  HttpClient client;
  Request request;
  request.url = "http://user:secret@127.0.0.1:1/v1alpha2/streams";
  const auto refused = client.Do(request);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("Get \"http://user:***@127.0.0.1:1/v1alpha2/streams\": "))
      << refused.error().message();
  EXPECT_EQ(refused.error().message().find("secret"), std::string::npos);

  // A URL that does not parse hides all between "//" and the last "@", also
  // a password holding a "/", "?" or "#" that ends the host early.
  struct Unparsed {
    const char* url;
    const char* shown;
    const char* reason;
  };
  const Unparsed unparsed[] = {
      {"http://user:secret@host:bad/", "http://user:***@host:bad/", "invalid port \":bad\" after host"},
      {"http://u:s3cret/pw@host:8080", "http://u:***@host:8080", "invalid port \":***\" after host"},
      {"http://u:s3cret?pw@host", "http://u:***@host", "invalid port \":***\" after host"},
      {"https://u:s3#cret@host/x", "https://u:***@host/x", "invalid port \":***\" after host"},
      {"http://user@host:bad", "http://***@host:bad", "invalid port \":bad\" after host"},
      {"http://u:s3cret/\x01@host", "http://u:***@host", "net/url: invalid control character in URL"},
  };
  for (const Unparsed& c : unparsed) {
    const std::string parse_error = fmt::format("parse \"{}\": {}", c.shown, c.reason);
    const auto built = NewClient("acme", {WithServerOverride(c.url)});
    ASSERT_FALSE(built) << c.url;
    EXPECT_EQ(built.error().message(), parse_error);
    // Sent as it is, the URL is hidden alike where the error names the request.
    request.url = c.url;
    const auto sent = client.Do(request);
    ASSERT_FALSE(sent) << c.url;
    EXPECT_EQ(sent.error().message(), fmt::format("Get \"{}\": {}", c.shown, parse_error));
  }
}

// What goes out after a same-origin redirect: the request as it was, unless
// the status turns it into a GET, which then carries no body and no
// Content-Type.
TEST(HttpClient, ARedirectedUpdateIsSentAgainAsAnUpdate) {
  struct Case {
    int status;
    std::string method;
    bool streamed;
    std::string resent;  // the method of the second request
  };
  const Case cases[] = {
      {301, "PATCH", false, "PATCH"}, {302, "PATCH", false, "PATCH"},   {301, "PUT", false, "PUT"},
      {302, "PUT", true, "PUT"},      {302, "DELETE", false, "DELETE"}, {308, "PATCH", false, "PATCH"},
      {301, "POST", false, "GET"},    {302, "POST", true, "GET"},       {303, "PATCH", false, "GET"},
      {303, "PUT", true, "GET"},
  };
  const std::string body = R"({"id":"conn-1","description":"moved"})";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.status << " " << c.method << (c.streamed ? " streamed" : ""));
    RecordingTransport rec;
    Response moved;
    moved.status = c.status;
    moved.header.Set("Location", "/v1alpha2/connections/conn-1?moved=1");
    rec.Push(moved);
    rec.Push(RecordingTransport::Json(200, "{}"));
    HttpClient client(rec.AsTransport());
    Request request;
    request.method = c.method;
    request.url = "https://acme.api.velquarin.example/v1alpha2/connections/conn-1";
    request.header.Set("Content-Type", "application/json");
    if (c.streamed) {
      request.body_stream = BodyStream{.size = body.size(), .read = [&body](std::uint64_t offset, std::span<char> out) {
                                         const std::size_t n = std::min(out.size(), body.size() - offset);
                                         std::copy_n(body.data() + offset, n, out.data());
                                         return core::Result<std::size_t>(n);
                                       }};
    } else {
      request.body = body;
    }
    const auto answer = client.Do(request);
    ASSERT_TRUE(answer) << answer.error().message();
    const auto sent = rec.Requests();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[1].method, c.resent);
    EXPECT_EQ(sent[1].url, "https://acme.api.velquarin.example/v1alpha2/connections/conn-1?moved=1");
    if (c.resent == c.method) {
      EXPECT_EQ(sent[1].body, body);
      EXPECT_EQ(sent[1].header.Get("Content-Type"), "application/json");
    } else {
      EXPECT_EQ(sent[1].body, "");
      EXPECT_FALSE(sent[1].header.Has("Content-Type"));
    }
  }
}

// The platform over TLS answers with a redirect; the request that the bearer
// transport gave its token follows it only while scheme and host stay the same.
TEST(HttpClient, TheBearerTokenFollowsARedirectOnlyOnTheSameSchemeAndHost) {
  testing::TempDir scratch;
  FakePlatform server;
  auto tls = PlatformTls::Start(server, scratch.root);
  ASSERT_TRUE(tls) << tls.error().message();
  struct Case {
    const char* name;
    std::string location;
    std::string refused;  // "" when followed
  };
  const Case cases[] = {
      {"same scheme and host", "/landed", ""},
      {"https to http on the same host", "http://acme.api.velquarin.example/landed",
       "Get \"https://acme.api.velquarin.example/start\": not following the redirect to "
       "\"http://acme.api.velquarin.example/landed\": another origin, and the request carries the header "
       "Authorization"},
      {"another host", "https://auth.velquarin.example/landed",
       "Get \"https://acme.api.velquarin.example/start\": not following the redirect to "
       "\"https://auth.velquarin.example/landed\": another origin, and the request carries the header "
       "Authorization"},
  };
  for (const Case& c : cases) {
    server.ClearRequests();
    server.Route("GET", "/start", Reply{302, "", "", {{"Location", c.location}}});
    server.Route("GET", "/landed", Reply{200, "text/plain", "here", {}});
    auto config = std::make_shared<service::auth::Config>();
    auto context = service::auth::NewContext(config);
    context->SetToken(service::auth::TokenSet{.AccessToken = "secret-token",
                                              .RefreshToken = "",
                                              .IdToken = "",
                                              .Expiry = core::Time::Now().Add(std::chrono::hours(1))});
    HttpClient client(context->RoundTripper(NewCurlTransport((*tls)->TransportSettings())));
    Request request;
    request.url = "https://acme.api.velquarin.example/start";
    request.header.Set("Cookie", "session=1");
    const auto answer = client.Do(request);
    const std::vector<RecordedRequest> sent = server.Requests();
    ASSERT_FALSE(sent.empty()) << c.name;
    EXPECT_EQ(sent[0].header.Get("Authorization"), "Bearer secret-token") << c.name;
    if (!c.refused.empty()) {
      ASSERT_FALSE(answer) << c.name;
      EXPECT_EQ(answer.error().message(), c.refused) << c.name;
      EXPECT_EQ(sent.size(), 1U) << c.name;
      continue;
    }
    ASSERT_TRUE(answer) << c.name << ": " << answer.error().message();
    EXPECT_EQ(answer->body, "here") << c.name;
    ASSERT_EQ(sent.size(), 2U) << c.name;
    EXPECT_EQ(sent[1].path, "/landed") << c.name;
    EXPECT_EQ(sent[1].header.Get("Authorization"), "Bearer secret-token") << c.name;
    EXPECT_EQ(sent[1].header.Get("Cookie"), "session=1") << c.name;
  }
}

}  // namespace
}  // namespace velquarin::http
