// The program's HTTP client as a user meets it: behind a proxy, with its own
// trusted certificates, against a platform that misbehaves.

#include <sys/stat.h>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/encoding.hpp"
#include "expired_session.hpp"
#include "machine.hpp"
#include "run_program.hpp"
#include "support/platform/stateful_platform.hpp"
#include "support/platform_tls.hpp"
#include "support/scratch_dir.hpp"

namespace velquarin::e2e {
namespace {

using velquarin::testing::FakePlatform;
using velquarin::testing::kFakeRefreshToken;
using velquarin::testing::PlatformOptions;
using velquarin::testing::PlatformTls;
using velquarin::testing::RecordedRequest;
using velquarin::testing::RefreshTokenPolicy;
using velquarin::testing::StatefulPlatform;

TEST(HttpE2E, ExpiredTokenIsRefreshedThroughTheProxyAndWrittenBack) {
  ExpiredSession session;
  ASSERT_TRUE(session.tls);
  const Outcome outcome = session.Run({"connection", "list", "-o", "json"}, session.tls->Environment());
  ASSERT_TRUE(Succeeded(outcome));

  EXPECT_EQ(session.tls->ProxyRequestLines(), std::vector<std::string>{"CONNECT auth.velquarin.example:443 HTTP/1.1"});
  const auto refreshes = session.TokenRequests();
  ASSERT_EQ(refreshes.size(), 1U);
  EXPECT_TRUE(refreshes[0].tls);
  EXPECT_EQ(refreshes[0].header.Get("Host"), "auth.velquarin.example");
  // The control plane is on this machine, reached directly with the new token.
  for (const auto& r : session.platform.Requests()) {
    if (r.path == "/oauth/token") continue;
    EXPECT_FALSE(r.tls || r.proxied) << r.path;
    EXPECT_EQ(r.header.Get("Authorization"), "Bearer access-token-0001") << r.path;
  }

  struct stat info {};
  ASSERT_EQ(::stat(session.AuthPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600U);
  const YAML::Node stored = YAML::LoadFile(session.AuthPath())["tokens"]["e2e"];
  EXPECT_EQ(stored["access_token"].as<std::string>(), "access-token-0001");
  EXPECT_EQ(stored["refresh_token"].as<std::string>(), kFakeRefreshToken);
  EXPECT_EQ(stored["id_token"].as<std::string>(), "stored-id");
}

// Thirty runs at once, each refreshing its own profile's tokens in the one
// auth file: every run succeeds and every profile keeps the tokens its run
// got, the old refresh tokens having stopped working when they were used.
TEST(HttpE2E, ConcurrentRefreshesOfOneAuthFileKeepEveryProfilesNewTokens) {
  constexpr int kRuns = 30;
  PlatformOptions options;
  options.access_tokens = {};
  options.refresh_tokens = {};
  options.oauth.refresh_policy = RefreshTokenPolicy::kRotate;
  std::string config = "version: 1.0.0\nprofiles:\n";
  std::string auth = "version: 1.0.0\ntokens:\n";
  std::vector<std::string> profiles;
  for (int i = 0; i < kRuns; ++i) {
    const std::string name = fmt::format("p{:02}", i);
    profiles.push_back(name);
    options.refresh_tokens.push_back("refresh-" + name);
    auth += "    " + name + ":\n        access_token: stale\n        refresh_token: refresh-" + name +
            "\n        expiry: 2001-02-03T04:05:06Z\n";
  }
  ExpiredSession session(options);
  ASSERT_TRUE(session.tls);
  for (const std::string& name : profiles) {
    config += "    " + name + ":\n        account: acme\n        base-url: " + session.platform.Url() + "\n";
  }
  testing::ScratchDir::Write(session.scratch.home + "/.velquarin/config", config, 0600);
  testing::ScratchDir::Write(session.AuthPath(), auth, 0600);

  Environment environment = session.tls->Environment();
  environment["VELQUARIN_API_VERSION"] = std::nullopt;
  std::vector<std::unique_ptr<Process>> runs;
  for (const std::string& name : profiles) {
    runs.push_back(std::make_unique<Process>(
        Invocation{.args = {"connection", "list", "--profile", name}, .environment = environment}));
  }
  for (auto& run : runs) {
    const Outcome outcome = run->Wait();
    EXPECT_TRUE(Succeeded(outcome));
  }

  EXPECT_EQ(session.TokenRequests().size(), static_cast<std::size_t>(kRuns));
  const YAML::Node tokens = YAML::LoadFile(session.AuthPath())["tokens"];
  ASSERT_EQ(tokens.size(), static_cast<std::size_t>(kRuns));
  std::set<std::string> accessTokens;
  for (const std::string& name : profiles) {
    SCOPED_TRACE(name);
    const std::string access = tokens[name]["access_token"].as<std::string>();
    const std::string refresh = tokens[name]["refresh_token"].as<std::string>();
    EXPECT_TRUE(access.starts_with("access-token-")) << access;
    accessTokens.insert(access);
    EXPECT_NE(refresh, "refresh-" + name);
    EXPECT_TRUE(session.platform.OAuth().AcceptsRefreshToken(refresh)) << refresh << " is not the newest";
  }
  EXPECT_EQ(accessTokens.size(), static_cast<std::size_t>(kRuns));
  EXPECT_EQ(testing::ScratchDir::Names(session.scratch.home + "/.velquarin"),
            (std::vector<std::string>{"auth", "auth.lock", "config"}));
}

TEST(HttpE2E, AnUntrustedCertificateStopsTheRefresh) {
  ExpiredSession session;
  ASSERT_TRUE(session.tls);
  const std::string before = testing::ScratchDir::Read(session.AuthPath());
  Environment environment = session.tls->Environment();
  environment["SSL_CERT_FILE"] = std::nullopt;  // the system's store does not know the test CA
  const Outcome outcome = session.Run({"connection", "list"}, environment);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.starts_with("Error: Get \"" + session.platform.Url() + "/v1alpha2/connections"))
      << outcome.out;
  EXPECT_NE(outcome.out.find("certificate"), std::string::npos) << outcome.out;
  EXPECT_TRUE(session.TokenRequests().empty());
  EXPECT_EQ(testing::ScratchDir::Read(session.AuthPath()), before);
}

TEST(HttpE2E, NoProxyNamesTheHostsReachedDirectly) {
  ExpiredSession session;
  ASSERT_TRUE(session.tls);
  Environment environment = session.tls->Environment();
  environment["NO_PROXY"] = "example.org, .velquarin.example";
  const Outcome outcome = session.Run({"connection", "list"}, environment);
  EXPECT_EQ(outcome.status, 1);
  // Straight to auth.velquarin.example, a name no resolver knows.
  EXPECT_NE(outcome.out.find(": Post \"https://auth.velquarin.example/oauth/token\": "), std::string::npos)
      << outcome.out;
  EXPECT_TRUE(session.tls->ProxyRequestLines().empty());
  EXPECT_TRUE(session.TokenRequests().empty());
}

TEST(HttpE2E, ATokenThatWouldSplitARequestIsNeitherSentNorStored) {
  // From the token endpoint: refused before anything is stored.
  ExpiredSession session;
  ASSERT_TRUE(session.tls);
  const std::string before = testing::ScratchDir::Read(session.AuthPath());
  session.platform.Faults().FailNext(
      "POST", "/oauth/token",
      testing::Reply{200, "application/json", R"({"access_token":"a\r\nX-Injected: 1","expires_in":3600})", {}});
  const Outcome refreshed = session.Run({"connection", "list"}, session.tls->Environment());
  EXPECT_TRUE(RefusedWith(refreshed, "Get \"" + session.platform.Url() +
                                         "/v1alpha2/connections?page_size=50&page_token=\": token request failed: "
                                         "access_token holds a line break or NUL character"));
  EXPECT_EQ(session.TokenRequests().size(), 1U);
  EXPECT_EQ(testing::ScratchDir::Read(session.AuthPath()), before);

  // From the auth file: the request is checked with its Authorization header and never sent.
  Machine m;
  m.WriteAuth(R"("fake-access-token\r\nX-Injected: 1")", kLater);
  const Outcome stored = m.Run({"connection", "list"});
  EXPECT_TRUE(RefusedWith(stored, "Get \"" + m.platform.Url() +
                                      "/v1alpha2/connections?page_size=50&page_token=\": net/http: invalid header "
                                      "field value for \"Authorization\""));
  EXPECT_TRUE(m.Requests().empty());
}

// A token answer without an access token is refused: nothing is stored and
// the request it was for is never sent with an empty token.
TEST(HttpE2E, ARefreshAnswerWithoutAnAccessTokenIsNeitherUsedNorStored) {
  for (const std::string body : {"{}", R"({"access_token":"","refresh_token":"rotated","expires_in":3600})"}) {
    SCOPED_TRACE(body);
    ExpiredSession session;
    ASSERT_TRUE(session.tls);
    const std::string before = testing::ScratchDir::Read(session.AuthPath());
    session.platform.Faults().FailNext("POST", "/oauth/token", testing::Reply{200, "application/json", body, {}});
    const Outcome refreshed = session.Run({"connection", "list"}, session.tls->Environment());
    EXPECT_TRUE(RefusedWith(refreshed, "Get \"" + session.platform.Url() +
                                           "/v1alpha2/connections?page_size=50&page_token=\": token request failed: "
                                           "response holds no access_token"));
    EXPECT_EQ(Lines(session.platform.Requests()), std::vector<std::string>{"POST /oauth/token"});
    EXPECT_EQ(testing::ScratchDir::Read(session.AuthPath()), before);
  }
}

// Nor one that no request could carry: a token of megabytes would fail
// every later request, so it is refused before it is stored or sent.
TEST(HttpE2E, ATokenNoRequestCouldCarryIsNeitherSentNorStored) {
  ExpiredSession session;
  ASSERT_TRUE(session.tls);
  const std::string before = testing::ScratchDir::Read(session.AuthPath());
  session.platform.Faults().FailNext(
      "POST", "/oauth/token",
      testing::Reply{
          200, "application/json", R"({"access_token":")" + std::string(1 << 20, 'a') + R"(","expires_in":3600})", {}});
  const Outcome refreshed = session.Run({"connection", "list"}, session.tls->Environment());
  EXPECT_TRUE(RefusedWith(refreshed, "Get \"" + session.platform.Url() +
                                         "/v1alpha2/connections?page_size=50&page_token=\": token request failed: "
                                         "access_token is longer than 64 KiB (1048576 bytes)"));
  EXPECT_EQ(session.TokenRequests().size(), 1U);
  EXPECT_EQ(testing::ScratchDir::Read(session.AuthPath()), before);

  // One already in the auth file is refused before a request carries it.
  Machine m;
  m.WriteAuth(std::string(1 << 20, 'a'), kLater);
  const Outcome stored = m.Run({"connection", "list"});
  EXPECT_TRUE(RefusedWith(stored, "Get \"" + m.platform.Url() +
                                      "/v1alpha2/connections?page_size=50&page_token=\": the stored access_token is "
                                      "longer than 64 KiB (1048576 bytes)"));
  EXPECT_TRUE(m.Requests().empty());
}

// A redirect to another origin takes neither a body nor a credential along:
// the secret's value, the grant's token, the refresh token's form.
TEST(HttpE2E, NoSecretFollowsARedirectToAnotherOrigin) {
  FakePlatform elsewhere;
  Machine m;
  m.platform.Secrets().Insert({{"id", "secret-0001"}, {"name", "orders-db"}});
  for (const int status : {302, 307, 308}) {
    SCOPED_TRACE(status);
    m.platform.Faults().FailNext(
        "POST", "/v1alpha2/secrets/plaintext",
        testing::Reply{status, "", "", {{"Location", elsewhere.Url() + "/v1alpha2/secrets/plaintext"}}});
    const Outcome written = m.Run({"secret", "write", "secret-0001", "--value", "hunter2"});
    EXPECT_TRUE(RefusedWith(written, "Post \"" + m.platform.Url() +
                                         "/v1alpha2/secrets/plaintext\": not following the redirect to \"" +
                                         elsewhere.Url() +
                                         "/v1alpha2/secrets/plaintext\": another origin, and the request carries the "
                                         "header Authorization"));
  }
  EXPECT_TRUE(elsewhere.Requests().empty());

  ExpiredSession session;
  ASSERT_TRUE(session.tls);
  const std::string before = testing::ScratchDir::Read(session.AuthPath());
  session.platform.Faults().FailNext("POST", "/oauth/token",
                                     testing::Reply{307, "", "", {{"Location", elsewhere.Url() + "/oauth/token"}}});
  const Outcome refreshed = session.Run({"connection", "list"}, session.tls->Environment());
  EXPECT_EQ(refreshed.status, 1);
  EXPECT_TRUE(
      refreshed.out.ends_with(": Post \"https://auth.velquarin.example/oauth/token\": not following the "
                              "redirect to \"" +
                              elsewhere.Url() + "/oauth/token\": another origin, and the request carries a body\n"))
      << refreshed.out;
  EXPECT_EQ(session.TokenRequests().size(), 1U);
  EXPECT_TRUE(elsewhere.Requests().empty());
  EXPECT_EQ(testing::ScratchDir::Read(session.AuthPath()), before);
}

// An update answered with a same-origin 301 or 302 is sent again as the
// update it was: the record changes, and the command says what it says when
// nothing redirects it.
TEST(HttpE2E, AnUpdateMovedWithinItsOriginStillChangesTheRecord) {
  struct Case {
    std::string name;
    std::string pattern;  // the route of the PATCH
    std::string target;   // the PATCH's path and query
    std::vector<std::string> args;
    std::string out;
    std::function<std::optional<Json>(StatefulPlatform&)> stored;
    std::string key;
    std::string value;  // the stored value under key after the update
  };
  const std::vector<Case> cases = {
      {"connection",
       "/v1alpha2/connections/{id}",
       "/v1alpha2/connections/conn-s?response_schema_v=v2",
       {"connection", "update", "conn-s", "--description", "moved", "--skip-connectivity-check"},
       "Updated connection \"conn-s\"\n",
       [](StatefulPlatform& p) { return p.Connections().Get("conn-s"); },
       "description",
       "moved"},
      {"secret",
       "/v1alpha2/secrets/{id}",
       "/v1alpha2/secrets/sec-road",
       {"secret", "update", "sec-road", "--description", "moved"},
       "Updated secret orders-db (sec-road)\n",
       [](StatefulPlatform& p) { return p.Secrets().Get("sec-road"); },
       "description",
       "moved"},
      {"pipeline",
       "/v1alpha2/pipelines/{id}",
       "/v1alpha2/pipelines/pl-sql",
       {"pipeline", "update", "pl-sql", "SELECT 9"},
       "Updated pipeline \"pl-sql\"\n",
       [](StatefulPlatform& p) { return p.Pipelines().Get("pl-sql"); },
       "sql",
       "SELECT 9"},
      {"stream",
       "/v1alpha2/streams/{id}",
       "/v1alpha2/streams/str-orders?response_schema_v=v2",
       {"stream", "update", "str-orders", "--description", "moved"},
       "Updated stream \"str-orders\"\n",
       [](StatefulPlatform& p) { return p.Streams().Get("str-orders"); },
       "description",
       "moved"},
  };
  for (const int status : {301, 302}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << status << " " << c.name);
      Machine m;
      m.platform.Connections().Insert(
          {{"id", "conn-s"}, {"name", "orders"}, {"connector", "kafka"}, {"type", "source"}});
      m.platform.Secrets().Insert({{"id", "sec-road"}, {"name", "orders-db"}});
      m.platform.Pipelines().Insert({{"id", "pl-sql"}, {"name", "hourly"}, {"type", "SQL"}, {"sql", "SELECT 1"}});
      m.platform.Streams().Insert({{"id", "str-orders"}, {"name", "orders"}});
      m.platform.Faults().FailNext("PATCH", c.pattern,
                                   testing::Reply{status, "", "", {{"Location", m.platform.Url() + c.target}}});
      const Outcome outcome = m.Run(c.args);
      ASSERT_TRUE(Succeeded(outcome));
      EXPECT_EQ(outcome.out, c.out);
      const auto requests = m.Requests();
      ASSERT_EQ(Lines(requests), (std::vector<std::string>{"PATCH " + c.target, "PATCH " + c.target}));
      EXPECT_EQ(requests[1].body, requests[0].body);
      EXPECT_EQ(requests[1].header.Get("Content-Type"), "application/json");
      EXPECT_EQ(requests[1].header.Get("Authorization"), kBearer);
      const std::optional<Json> stored = c.stored(m.platform);
      ASSERT_TRUE(stored.has_value());
      EXPECT_EQ((*stored)[c.key], c.value);
    }
  }
}

// No password reaches an error: not a proxy's, however it is written, nor
// one in a Location that does not parse.
TEST(HttpE2E, NoPasswordOfAProxyOrARedirectReachesAnError) {
  Machine m;
  // A host the proxy variables apply to.
  testing::ScratchDir::Write(m.scratch.home + "/.velquarin/config",
                             "version: 1.0.0\nactive-profile: e2e\nprofiles:\n    e2e:\n        account: acme\n"
                             "        base-url: https://acme.api.velquarin.example\n",
                             0600);
  struct Case {
    const char* name;
    std::string proxy;
    std::string cause;
    std::string password;
  };
  const Case cases[] = {
      // The last "@" ends the user information; the proxy is used, and its name does not resolve.
      {"@ in the password", "http://alice:p@ssw0rd@proxy.corp.example:3128",
       "Could not resolve proxy: proxy.corp.example", "ssw0rd"},
      {"blank in the password", "http://alice:p ss@proxy.corp.example:3128",
       "Could not resolve proxy: proxy.corp.example", "p ss"},
      {"empty host", "http://alice:s3cret@:3128",
       R"(cannot use the proxy HTTPS_PROXY="http://alice:***@:3128": it names no host)", "s3cret"},
      {"port above 65535", "http://alice:s3cret@proxy.corp.example:65536",
       R"(cannot use the proxy HTTPS_PROXY="http://alice:***@proxy.corp.example:65536": its port is out of range)",
       "s3cret"},
      {"no scheme", "alice:s3cret@proxy.corp.example:99999",
       R"(cannot use the proxy HTTPS_PROXY="http://alice:***@proxy.corp.example:99999": its port is out of range)",
       "s3cret"},
      {"slash in the password", "http://alice:12345/s3cret@proxy.corp.example:3128",
       R"(cannot use the proxy HTTPS_PROXY="http://alice:***@proxy.corp.example:3128": an "@" follows its host; )"
       R"(write a "/", "?" or "#" of a password as %2F, %3F or %23)",
       "12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunProgram(m.Prepared({.args = {"connection", "list"},
                                                   .environment = {{"HTTPS_PROXY", c.proxy},
                                                                   {"https_proxy", std::nullopt},
                                                                   {"NO_PROXY", std::nullopt},
                                                                   {"no_proxy", std::nullopt}}}));
    EXPECT_TRUE(RefusedWith(
        outcome,
        "Get \"https://acme.api.velquarin.example/v1alpha2/connections?page_size=50&page_token=\": " + c.cause));
    EXPECT_EQ(outcome.out.find(c.password), std::string::npos);
    EXPECT_EQ(outcome.err.find(c.password), std::string::npos);
  }

  m.WriteConfig(/*withDataPlaneUrl=*/true);
  m.platform.Faults().FailNext(
      "GET", "/v1alpha2/connections",
      testing::Reply{302, "", "", {{"Location", "http://a:SEKRET/LOCPW@elsewhere.example/v1alpha2/connections"}}});
  const Outcome redirected = m.Run({"connection", "list"});
  EXPECT_TRUE(RefusedWith(redirected, "Get \"" + m.platform.Url() +
                                          "/v1alpha2/connections?page_size=50&page_token=\": failed to parse Location "
                                          "header \"http://a:***@elsewhere.example/v1alpha2/connections\""));
  EXPECT_EQ(redirected.err.find("SEKRET"), std::string::npos);
}

// A proxy whose user information decodes to control bytes is used with them,
// and one that no request can carry (a NUL) ends the run with an error naming
// its variable: the request never goes around it.
TEST(HttpE2E, AProxyIsUsedWhateverItsCredentialsHoldOrRefusedByName) {
  struct Case {
    const char* name;
    std::string variable;
    std::string user_info;    // as written in the variable
    std::string credentials;  // as the proxy receives them, "" when the run is refused
    std::string why;
  };
  const Case cases[] = {
      {"control bytes", "HTTPS_PROXY", "ali%01ce:se%0Acr%0Det%7F",
       "ali\x01"
       "ce:se\ncr\ret\x7f",
       ""},
      {"escaped delimiters", "https_proxy", "a%40b:p%3Aw%2F%25", "a@b:p:w/%", ""},
      {"NUL in the user name", "HTTPS_PROXY", "ali%00ce:s3cret", "", "its user name holds a NUL byte (%00)"},
      {"NUL in the password", "https_proxy", "alice:s3%00cret", "", "its password holds a NUL byte (%00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpiredSession session;
    ASSERT_TRUE(session.tls);
    const std::string before = testing::ScratchDir::Read(session.AuthPath());
    const std::string proxy =
        "http://" + c.user_info + "@" + session.tls->ProxyUrl().substr(std::string("http://").size());
    Environment environment = session.tls->Environment();
    environment["HTTPS_PROXY"] = std::nullopt;
    environment[c.variable] = proxy;
    const Outcome outcome = session.Run({"connection", "list", "-o", "json"}, environment);
    if (c.why.empty()) {
      ASSERT_TRUE(Succeeded(outcome));
      EXPECT_EQ(session.tls->ProxyRequestLines(),
                std::vector<std::string>{"CONNECT auth.velquarin.example:443 HTTP/1.1"});
      EXPECT_EQ(session.tls->ProxyAuthorizations(),
                std::vector<std::string>{"Basic " + core::Base64Encode(c.credentials)});
      EXPECT_EQ(session.TokenRequests().size(), 1U);
      continue;
    }
    EXPECT_EQ(outcome.status, 1);
    const std::string shown = "http://" + c.user_info.substr(0, c.user_info.find(':')) + ":***@" +
                              session.tls->ProxyUrl().substr(std::string("http://").size());
    EXPECT_TRUE(outcome.out.ends_with(": Post \"https://auth.velquarin.example/oauth/token\": cannot use the proxy " +
                                      c.variable + "=\"" + shown + "\": " + c.why + "\n"))
        << outcome.out;
    EXPECT_EQ(outcome.out.find("cret"), std::string::npos);
    EXPECT_EQ(outcome.err.find("cret"), std::string::npos);
    EXPECT_TRUE(session.tls->ProxyRequestLines().empty());
    EXPECT_TRUE(session.TokenRequests().empty());
    EXPECT_EQ(testing::ScratchDir::Read(session.AuthPath()), before);
  }
}

// A password in a URL of another form, a base URL without "//" or a Location
// that readers take differently, reaches no error either.
TEST(HttpE2E, NoPasswordOfAUrlInAnotherFormReachesAnError) {
  Machine m;
  for (const std::string base :
       {"alice:PLANTEDPW@127.0.0.1:9", "http:alice:PLANTEDPW@127.0.0.1:9", "http:\\\\alice:PLANTEDPW@127.0.0.1:9/x",
        "http:///alice:PLANTEDPW@127.0.0.1:9/", "1lice:PLANTEDPW@127.0.0.1:9"}) {
    SCOPED_TRACE(base);
    const Outcome outcome = m.Run({"connection", "list", "--base-url", base});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.out.starts_with("Error: ")) << outcome.out;
    EXPECT_EQ(outcome.out.find("PLANTEDPW"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err.find("PLANTEDPW"), std::string::npos) << outcome.err;
  }
  EXPECT_TRUE(m.Requests().empty());

  struct Case {
    std::string location;
    std::string shown;
  };
  const Case cases[] = {
      {"http:alice:PLANTEDPW@elsewhere.example/x", "http:***@elsewhere.example/x"},
      {"http:\\\\alice:PLANTEDPW@elsewhere.example/x", "http:\\\\\\\\***@elsewhere.example/x"},
      {"http:///alice:PLANTEDPW@elsewhere.example/", "http:///***@elsewhere.example/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    m.platform.Faults().FailNext("GET", "/v1alpha2/connections",
                                 testing::Reply{302, "", "", {{"Location", c.location}}});
    const Outcome outcome = m.Run({"connection", "list"});
    EXPECT_TRUE(RefusedWith(outcome, "Get \"" + m.platform.Url() +
                                         "/v1alpha2/connections?page_size=50&page_token=\": not following the redirect "
                                         "to \"" +
                                         c.shown +
                                         "\": another origin, and the request carries the header Authorization"));
    EXPECT_EQ(outcome.err.find("PLANTEDPW"), std::string::npos);
  }
}

TEST(HttpE2E, ALibcurlThatCannotServeIsNamedInTheError) {
  Machine m;
  const std::string broken = m.scratch.root + "/broken";
  testing::ScratchDir::Write(broken + "/libcurl.so.4", "not a library\n");
  struct Case {
    const char* name;
    std::string directory;
    std::string cause_start;
  };
  const Case cases[] = {
      {"too old", VELQUARIN_STAND_IN_LIBCURL_DIR, "curl: libcurl.so.4 is version 7.68.0; 7.87.0 or later is needed"},
      {"not a library", broken, "curl: cannot load libcurl.so.4: " + broken + "/libcurl.so.4: "},
  };
  for (const Case& c : cases) {
    const Outcome outcome =
        RunProgram({.args = {"connection", "list"},
                    .environment = {{"LD_LIBRARY_PATH", c.directory}, {"VELQUARIN_API_VERSION", std::nullopt}}});
    EXPECT_EQ(outcome.status, 1) << c.name;
    const std::string start = "Error: Get \"" + m.platform.Url() + "/v1alpha2/connections";
    EXPECT_TRUE(outcome.out.starts_with(start)) << c.name << ": " << outcome.out;
    EXPECT_NE(outcome.out.find("\": " + c.cause_start), std::string::npos) << c.name << ": " << outcome.out;
    EXPECT_TRUE(m.Requests().empty()) << c.name;
  }
}

// An option the loaded libcurl refuses ends the request before it is sent,
// naming the option; the same library passing every option serves.
TEST(HttpE2E, AnOptionLibcurlRefusesIsNamedInTheError) {
  Machine m;
  const auto list = [](std::optional<std::string> refused) {
    return RunProgram({.args = {"connection", "list"},
                       .environment = {{"LD_LIBRARY_PATH", VELQUARIN_REFUSING_LIBCURL_DIR},
                                       {"VELQUARIN_STAND_IN_REFUSE", std::move(refused)},
                                       {"VELQUARIN_API_VERSION", std::nullopt}}});
  };
  const Outcome served = list(std::nullopt);
  EXPECT_TRUE(Succeeded(served));
  EXPECT_EQ(m.Requests().size(), 1u);

  m.platform.Server().ClearRequests();
  const Outcome refused = list(std::to_string(CURLOPT_PROXY));
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.out.starts_with("Error: Get \"" + m.platform.Url() + "/v1alpha2/connections")) << refused.out;
  EXPECT_NE(refused.out.find("\": curl: cannot set CURLOPT_PROXY: An unknown option was passed in to libcurl"),
            std::string::npos)
      << refused.out;
  EXPECT_TRUE(m.Requests().empty());
}

}  // namespace
}  // namespace velquarin::e2e
