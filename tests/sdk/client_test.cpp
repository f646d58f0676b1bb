/*
 * Tests Client from NewClient, which resolves request paths against the account's control plane or
 * an overriding base, sets its own User-Agent, runs request and response interceptors in order,
 * and names the method and URL when sending fails. RecordingTransport queues one reply per
 * expected request and records what would have been sent, so most checks need no network. Some
 * tests cover http::HttpClient directly: it refuses unsafe header names and values, and it follows
 * redirects while dropping credentials across origins. Others run the default libcurl transport
 * against FakePlatform loopback servers to check connection reuse and which headers are sent.
 */
#include "sdk/client.hpp"

#include <gtest/gtest.h>

#include "support/fake_platform.hpp"
#include "support/recording_transport.hpp"

namespace velquarin {
namespace {

using testing::FakePlatform;
using testing::RecordedClient;
using testing::RecordingTransport;
using testing::Reply;

// Builds a client from an account and options; a build error is recorded with its message rather
// than ending the test.
std::shared_ptr<Client> MustClient(const std::string& account, const std::vector<ConfigOption>& options) {
  auto client = NewClient(account, options);
  EXPECT_TRUE(client) << client.error().message();
  return *client;
}

// Only the URL is set; the method keeps its default, which the error messages show as "Get".
http::Request Get(std::string url) {
  http::Request r;
  r.url = std::move(url);
  return r;
}

TEST(Client, DefaultsToTheAccountsControlPlaneWithTheLibraryUserAgent) {
  RecordingTransport rec;
  rec.Push(RecordingTransport::Json(200, "{}"));
  auto client = RecordedClient(rec);
  http::Request request = Get("/v1alpha2/streams");
  request.header.Set("User-Agent", "caller");
  ASSERT_TRUE(client->Do(request));
  ASSERT_EQ(rec.Requests().size(), 1u);
  EXPECT_EQ(rec.Requests()[0].url, "https://acme.api.velquarin.example/v1alpha2/streams");
  // The caller's User-Agent is replaced, not joined, so the library's value is the only one.
  EXPECT_EQ(rec.Requests()[0].header.Values("User-Agent"), std::vector<std::string>{"velquarin-sdk/1.0.0"});
  // Do works on its own copy of the request, so the relative URL is still in the caller's object.
  EXPECT_EQ(request.url, "/v1alpha2/streams");  // the caller's request is untouched
}

TEST(Client, JoinsBasePathAndKeepsEscapedSegments) {
  struct Case {
    std::string base, path, want;
  };
  // The path goes under the base path and a trailing slash is not doubled. Empty and dot segments
  // collapse, so a//b/../c becomes a/c. Percent escapes such as %2F and %2E%2E stay as written and
  // are neither decoded nor resolved.
  const Case cases[] = {
      {"https://h/base", "/v1alpha2/streams", "https://h/base/v1alpha2/streams"},
      {"https://h/base/", "/v1alpha2/streams?view=full", "https://h/base/v1alpha2/streams?view=full"},
      {"https://h/a//b/../c/", "/x", "https://h/a/c/x"},
      {"https://h", "/v1alpha2/connections/a%2Fb", "https://h/v1alpha2/connections/a%2Fb"},
      {"https://h", "/v1alpha2/secrets/%2E%2E", "https://h/v1alpha2/secrets/%2E%2E"},
      {"https://h", "/v1alpha2/connections/%E2%9C%93%20x", "https://h/v1alpha2/connections/%E2%9C%93%20x"},
      {"http://127.0.0.1:8080/p", "/q", "http://127.0.0.1:8080/p/q"},
  };
  for (const auto& c : cases) {
    RecordingTransport rec;
    rec.Push(RecordingTransport::Json(200, "{}"));
    auto client = RecordedClient(rec, {WithServerOverride(c.base)});
    ASSERT_TRUE(client->Do(Get(c.path)));
    EXPECT_EQ(rec.Requests().at(0).url, c.want) << c.base << " + " << c.path;
  }
}

// A URL with its own scheme and host is sent without the base.
TEST(Client, AbsoluteUrlIsSentUnchanged) {
  RecordingTransport rec;
  rec.Push(RecordingTransport::Json(200, "{}"));
  auto client = RecordedClient(rec);
  ASSERT_TRUE(client->Do(Get("https://elsewhere.example/x?y=1")));
  EXPECT_EQ(rec.Requests().at(0).url, "https://elsewhere.example/x?y=1");
}

TEST(Client, InterceptorsRunInOrderAndFailuresStopTheCall) {
  RecordingTransport rec;
  rec.Push(RecordingTransport::Json(200, "{}"));
  std::vector<std::string> trace;
  // Each interceptor logs its value and then uses Set, so a later interceptor's X-Test replaces an
  // earlier one's.
  auto set = [&](std::string value) {
    return AddRequestInterceptor([&trace, value](http::Request& r) {
      trace.push_back(value);
      r.header.Set("X-Test", value);
      return core::Ok();
    });
  };
  auto failing = AddRequestInterceptor([&](http::Request&) -> core::Status {
    trace.push_back("fail");
    return core::Fail("interceptor refused");
  });
  // The clients below share one HttpClient, so rec.Requests counts requests across all of them.
  auto http_client = rec.HttpClient();

  auto ok = MustClient("a", {WithHttpClient(http_client), set("first"), set("second")});
  ASSERT_TRUE(ok->Do(Get("/x")));
  // Only "second" remains, which shows it ran after "first".
  EXPECT_EQ(rec.Requests().at(0).header.Values("X-Test"), std::vector<std::string>{"second"});

  trace.clear();
  auto refused = MustClient("a", {WithHttpClient(http_client), set("first"), failing, set("never")});
  auto result = refused->Do(Get("/x"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "interceptor refused");
  // The interceptor after the failing one never runs, and the trace stops at "fail".
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "fail"}));
  // Still only the first client's request: the refusal comes before the transport.
  EXPECT_EQ(rec.Requests().size(), 1u);  // nothing more was sent

  int later = 0;
  // The first response interceptor fails, so its error replaces the response and the second
  // interceptor is not called.
  auto response_fails = MustClient(
      "a", {WithHttpClient(http_client),
            AddResponseInterceptor([](const http::Response&) -> core::Status { return core::Fail("bad answer"); }),
            AddResponseInterceptor([&](const http::Response&) {
              ++later;
              return core::Ok();
            })});
  auto dropped = response_fails->Do(Get("/x"));
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().message(), "bad answer");
  EXPECT_EQ(later, 0);
}

TEST(Client, OptionErrorsEndTheBuild) {
  // An invalid override is reported by NewClient itself, before any request is made.
  auto bad = NewClient("a", {WithServerOverride("http://h:port/")});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), R"(parse "http://h:port/": invalid port ":port" after host)");
}

TEST(Client, TransportErrorsNameMethodAndUrl) {
  // An override without a scheme is accepted when the client is built; it only fails at send time,
  // after joining to /only/a/path/x?y=1.
  auto no_scheme = MustClient("a", {WithServerOverride("/only/a/path")});
  auto result = no_scheme->Do(Get("/x?y=1"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), R"(Get "/only/a/path/x?y=1": unsupported protocol scheme "")");

  RecordingTransport rec;
  rec.Push(core::Fail("connection refused"));
  // The queued failure stands in place of a reply, so the transport fails at send time; the third
  // argument sets the account to "a".
  auto client = RecordedClient(rec, {}, "a");
  http::Request patch = Get("/v1alpha2/streams/s1?x=1");
  patch.method = "PATCH";
  auto failed = client->Do(patch);
  ASSERT_FALSE(failed);
  // The method appears as "Patch": first letter capital and the rest lower case, as with "Get".
  EXPECT_EQ(failed.error().message(),
            R"(Patch "https://a.api.velquarin.example/v1alpha2/streams/s1?x=1": connection refused)");
}

TEST(HttpClient, RefusesHeadersThatWouldSplitTheRequest) {
  RecordingTransport rec;
  rec.Push(RecordingTransport::Json(200, "{}"));
  http::HttpClient client(rec.AsTransport());
  // Values may not hold CR, LF or NUL. Names may not be empty or hold a space, colon, tab, LF or
  // NUL.
  const std::pair<std::string, std::string> bad[] = {{"Velquarin-Token", "t\r\nX-Injected: 1"},
                                                     {"X", std::string("a\0b", 3)},
                                                     {"X", "a\rb"},
                                                     {"X", "a\nb"},
                                                     {"Bad Name", "v"},
                                                     {"", "v"},
                                                     {"A:B", "v"},
                                                     {"A\tB", "v"},
                                                     {"A\nB", "v"},
                                                     {std::string("A\0", 2), "v"}};
  for (const auto& [name, value] : bad) {
    http::Request request;
    request.url = "https://h/x";
    request.header.Add(name, value);
    auto response = client.Do(request);
    ASSERT_FALSE(response) << name;
    // Only the prefix is fixed, since "field value" or "field name" follows it depending on which
    // part is bad.
    EXPECT_TRUE(response.error().message().starts_with("Get \"https://h/x\": net/http: invalid header field "))
        << response.error().message();
    // The refused text is not echoed back, so the injected header line never appears in the
    // message.
    EXPECT_EQ(response.error().message().find("Injected"), std::string::npos);
  }
  // Every bad header is caught before the transport is called.
  EXPECT_TRUE(rec.Requests().empty());
}

TEST(Client, GetAndPostResolveAgainstTheBase) {
  RecordingTransport rec;
  rec.Push(RecordingTransport::Json(200, "{}"));
  auto client = RecordedClient(rec, {WithServerOverride("https://h/api/v1")}, "a");
  ASSERT_TRUE(client->Get("streams"));
  ASSERT_TRUE(client->Post("/root", "text/plain", "hi"));
  ASSERT_EQ(rec.Requests().size(), 2u);
  // A relative "streams" replaces the last segment "v1", and a path with a leading slash replaces
  // the whole base path.
  EXPECT_EQ(rec.Requests()[0].url, "https://h/api/streams");
  EXPECT_EQ(rec.Requests()[1].url, "https://h/root");
  EXPECT_EQ(rec.Requests()[1].method, "POST");
  // The lookup uses a lower-case name, so header names are matched without regard to case.
  EXPECT_EQ(rec.Requests()[1].header.Get("content-type"), "text/plain");
  EXPECT_EQ(rec.Requests()[1].body, "hi");
}

TEST(CurlTransport, TalksToALoopbackServerAndReusesTheConnection) {
  FakePlatform fake;
  // The route matches the escaped path as sent, so %2F reaches the server undecoded.
  fake.Route("GET", "/v1alpha2/connections/a%2Fb", Reply{200, "application/json", R"({"id":"a/b"})", {}});
  fake.Route("DELETE", "/v1alpha2/connections/x", Reply{200, "", "", {}});
  // With no WithHttpClient option, the client sends over the default transport to the loopback
  // server.
  auto client = MustClient("acme", {WithServerOverride(fake.Url())});

  auto got = client->Do(Get("/v1alpha2/connections/a%2Fb?view=full"));
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->header.Get("content-type"), "application/json");
  EXPECT_EQ(got->body, R"({"id":"a/b"})");

  http::Request del = Get("/v1alpha2/connections/x");
  del.method = "DELETE";
  auto deleted = client->Do(del);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->status, 200);
  // A reply with an empty content type carries no Content-Type header at all.
  EXPECT_FALSE(deleted->header.Has("Content-Type"));

  const auto requests = fake.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/v1alpha2/connections/a%2Fb");
  EXPECT_EQ(requests[0].query, "view=full");
  EXPECT_EQ(requests[0].header.Get("User-Agent"), "velquarin-sdk/1.0.0");
  // libcurl's own defaults are suppressed.
  EXPECT_FALSE(requests[0].header.Has("Accept"));
  EXPECT_EQ(requests[1].method, "DELETE");
  // Both requests come from the same client port, so the second one reused the first TCP
  // connection.
  EXPECT_EQ(requests[0].remote_port, requests[1].remote_port);
}

TEST(CurlTransport, PostSendsBodyWithoutCurlDefaults) {
  FakePlatform fake;
  fake.Route("POST", "/p", Reply{201, "application/json", "{}", {}});
  auto client = MustClient("acme", {WithServerOverride(fake.Url())});
  http::Request post = Get("/p");
  post.method = "POST";
  // The first POST has no body and no Content-Type.
  auto empty = client->Do(post);
  ASSERT_TRUE(empty) << empty.error().message();
  post.body = std::string(200000, 'x');
  post.header.Set("Content-Type", "application/json");
  ASSERT_TRUE(client->Do(post));
  const auto requests = fake.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].header.Has("Content-Type"));
  // An empty body is still sent with an explicit Content-Length of 0.
  EXPECT_EQ(requests[0].header.Get("Content-Length"), "0");
  EXPECT_EQ(requests[1].body.size(), 200000u);
  // Even a 200000-byte body goes without libcurl's Expect header.
  EXPECT_FALSE(requests[1].header.Has("Expect"));
}

// Within the origin a redirect keeps the token; out of it, a request with the
// token stops at the redirect, and one without follows it.
TEST(HttpClient, FollowsRedirectsOutOfTheOriginOnlyWithoutCredentials) {
  FakePlatform origin, other;
  other.Route("GET", "/landing", Reply{200, "text/plain", "ok", {}});
  // /same redirects within the origin to /moved, and /moved redirects to the other server.
  origin.Route("GET", "/same", Reply{307, "", "", {{"Location", "/moved"}}});
  origin.Route("GET", "/moved", Reply{302, "", "", {{"Location", other.Url() + "/landing"}}});
  http::HttpClient client;
  http::Request request;
  request.url = origin.Url() + "/same";
  request.header.Set("Authorization", "Bearer secret-token");
  // The hop within the origin is followed with the token kept; the hop to the other origin is
  // refused because Authorization is present.
  auto refused = client.Do(request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "Get \"" + origin.Url() + "/moved\": not following the redirect to \"" +
                                           other.Url() + "/landing\": another origin, and the request carries the " +
                                           "header Authorization");
  ASSERT_EQ(origin.Requests().size(), 2u);
  EXPECT_EQ(origin.Requests()[1].header.Get("Authorization"), "Bearer secret-token");
  EXPECT_TRUE(other.Requests().empty());

  // Without Authorization, a Cookie alone does not stop the redirect out of the origin.
  request.header.Del("Authorization");
  request.header.Set("Cookie", "session=1");
  auto followed = client.Do(request);
  ASSERT_TRUE(followed) << followed.error().message();
  EXPECT_EQ(followed->body, "ok");
  // Two origin requests from the refused call plus two from this one; the cookie survives the
  // same-origin hop.
  ASSERT_EQ(origin.Requests().size(), 4u);
  EXPECT_EQ(origin.Requests()[3].header.Get("Cookie"), "session=1");
  ASSERT_EQ(other.Requests().size(), 1u);
  // The cookie is dropped at the other origin.
  EXPECT_FALSE(other.Requests()[0].header.Has("Cookie"));
}

TEST(HttpClient, StopsAfterTenRedirects) {
  FakePlatform fake;
  fake.Route("GET", "/loop", Reply{302, "", "", {{"Location", "/loop"}}});
  http::HttpClient client;
  http::Request request;
  request.url = fake.Url() + "/loop";
  auto response = client.Do(request);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message(), "Get \"" + fake.Url() + "/loop\": stopped after 10 redirects");
  // One first request plus ten followed redirects makes 11 requests; the eleventh Location is not
  // followed.
  EXPECT_EQ(fake.Requests().size(), 11u);
}

TEST(HttpClient, ConnectionFailureIsReportedWithTheRequest) {
  int port = 0;
  {
    FakePlatform gone;
    port = gone.Port();
  }
  http::HttpClient client;
  http::Request request;
  request.url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  auto response = client.Do(request);
  ASSERT_FALSE(response);
  // Only the prefix is checked, since the rest comes from the operating system's connection error.
  EXPECT_TRUE(response.error().message().starts_with("Get \"" + request.url + "\": ")) << response.error().message();
}

}  // namespace
}  // namespace velquarin
