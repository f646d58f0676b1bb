/*
 * Exercises the fake platform over real HTTP. Each test builds its own StatefulPlatform with a
 * fixed clock, talks to it through Wire or the sign-in helper, and checks the replies. It also
 * changes or reads the platform's state through its accessors, such as Connections(), Faults(),
 * Access() and OAuth(), and watches the effect on the wire. The tests cover connection paging,
 * create/read/update/delete, id decoding, data-plane grants for metrics, bearer checks, injected
 * failures and delays, and the OAuth token and authorization-code endpoints.
 */
#include "support/platform/stateful_platform.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/gotext.hpp"
#include "sdk/http/transport.hpp"
#include "sdk/service/auth/code_verifier.hpp"
#include "support/platform/sign_in.hpp"

namespace velquarin::testing {
namespace {

const core::Time kNow = core::Time::FromUnix(1767225600);  // 2026-01-01T00:00:00Z

// The clock is pinned to kNow so that created times compare exactly. The seed goes into
// options.seed, which the paging tests use as the count of seeded connections: Fixed(23) yields
// conn-0001 through conn-0023.
PlatformOptions Fixed(int seed = 0) {
  PlatformOptions options;
  options.seed = seed;
  options.clock = [] { return kNow; };
  return options;
}

// Plain HTTP against the fake, as a client of the platform would send it.
class Wire {
 public:
  explicit Wire(const StatefulPlatform& platform) : base_(platform.Url()) {}

  // Sends one request and returns the reply. A transport error becomes a test failure and a
  // default Response, so the caller goes on and fails on its status checks. The default
  // authorization is the fake's accepted bearer token. An empty string leaves the header off,
  // which the 401 and OAuth tests rely on.
  http::Response Send(const std::string& method, const std::string& target, const std::string& body = "",
                      const std::string& authorization = std::string("Bearer ") + kFakeAccessToken,
                      const std::string& content_type = "application/json") {
    http::Request request;
    request.method = method;
    request.url = base_ + target;
    request.body = body;
    if (!authorization.empty()) request.header.Set("Authorization", authorization);
    // A Content-Type header goes only with a body, so bodiless GET and DELETE requests carry none.
    if (!body.empty()) request.header.Set("Content-Type", content_type);
    auto response = client_.Do(request);
    EXPECT_TRUE(response) << method << " " << target << ": " << response.error().message();
    return response ? *response : http::Response{};
  }

 private:
  std::string base_;
  http::HttpClient client_;
};

// Parses a reply body. Text that is not JSON fails the test and yields a default Json, so the
// caller's expectations fail instead of the helper.
Json Body(const http::Response& response) {
  auto json = ParseJson(response.body);
  EXPECT_TRUE(json) << "not JSON: " << response.body;
  return json ? *json : Json();
}

// Member names in iteration order. The expected lists elsewhere are in record order, not
// alphabetical, so those checks pass only if Json keeps insertion order.
std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// Walks the connection list by feeding each next_page_token back until an empty one comes, and
// returns the ids in the order served. pages counts the pages fetched. between runs after each
// page with that count, so a test can change the store mid-walk. The cap of 1000 pages ends the
// loop if tokens never run out.
std::vector<std::string> ListAllIds(Wire& wire, int page_size, int& pages,
                                    const std::function<void(int)>& between = {}) {
  std::vector<std::string> ids;
  std::string token;
  pages = 0;
  do {
    const auto response =
        wire.Send("GET", fmt::format("/v1alpha2/connections?page_size={}&page_token={}", page_size, token));
    EXPECT_EQ(response.status, 200) << response.body;
    const Json page = Body(response);
    // A reply without items, such as an error body, ends the walk instead of being read as a page.
    if (!page.contains("items")) break;
    for (const auto& item : page["items"]) ids.push_back(item["id"].get<std::string>());
    token = page.value("next_page_token", "");
    ++pages;
    if (between) between(pages);
  } while (!token.empty() && pages < 1000);
  return ids;
}

TEST(FakePlatform, PagingVisitsEverySeededConnectionOnceInOrder) {
  StatefulPlatform platform(Fixed(23));
  Wire wire(platform);
  int pages = 0;
  const auto ids = ListAllIds(wire, 5, pages);
  std::vector<std::string> want;
  for (int i = 1; i <= 23; ++i) want.push_back(Numbered("conn-", i));
  EXPECT_EQ(ids, want);
  // 23 connections at page size 5 come as pages of 5, 5, 5, 5 and 3. The last page carries an
  // empty token, so no trailing empty page is fetched.
  EXPECT_EQ(pages, 5);

  // A page size of 0 falls back to the default; a bad token is refused.
  EXPECT_EQ(Body(wire.Send("GET", "/v1alpha2/connections?page_size=0&page_token="))["items"].size(), 23u);
  EXPECT_EQ(wire.Send("GET", "/v1alpha2/connections?page_size=5&page_token=bogus").status, 400);
}

TEST(FakePlatform, PagingStaysStableWhileConnectionsComeAndGo) {
  StatefulPlatform platform(Fixed(12));
  Wire wire(platform);
  int pages = 0;
  const auto ids = ListAllIds(wire, 4, pages, [&](int page) {
    // The store changes only once, after page 1 has served conn-0001 to conn-0004.
    if (page != 1) return;
    // After the first page: one seen and one unseen connection go, one comes.
    EXPECT_EQ(wire.Send("DELETE", "/v1alpha2/connections/conn-0002").status, 200);
    EXPECT_EQ(wire.Send("DELETE", "/v1alpha2/connections/conn-0007").status, 200);
    EXPECT_EQ(wire.Send("POST", "/v1alpha2/connections", R"({"name":"late"})").status, 201);
  });
  // The token marks a position, not an offset. An offset would skip conn-0005 once conn-0002 is
  // gone, yet conn-0005 is here. conn-0002 was already seen, so it stays. conn-0007 vanishes
  // before it is reached. The new connection takes the next id, conn-0013, and appears at the end.
  const std::vector<std::string> want = {"conn-0001", "conn-0002", "conn-0003", "conn-0004", "conn-0005", "conn-0006",
                                         "conn-0008", "conn-0009", "conn-0010", "conn-0011", "conn-0012", "conn-0013"};
  EXPECT_EQ(ids, want);
}

TEST(FakePlatform, ConnectionsAreCreatedReadUpdatedAndDeleted) {
  StatefulPlatform platform(Fixed());
  Wire wire(platform);
  const auto created = wire.Send(
      "POST", "/v1alpha2/connections?response_schema_v=v2",
      R"({"name":"orders","connector":"kafka","type":"source","properties":{"topic":"orders","acks":"all"},"target_state":"RUNNING"})");
  ASSERT_EQ(created.status, 201) << created.body;
  EXPECT_EQ(created.header.Get("Content-Type"), "application/json");
  const Json connection = Body(created);
  // The create body set no description, and that key is absent. metrics, also unset, is present as
  // null.
  EXPECT_EQ(Keys(connection), (std::vector<std::string>{"id", "name", "connector", "type", "properties", "target_state",
                                                        "actual_state", "create_time", "update_time", "requested_tasks",
                                                        "actual_tasks", "requested_task_size", "actual_task_size",
                                                        "last_activated_time", "last_runtime_error", "metrics"}));
  EXPECT_EQ(connection["id"], "conn-0001");
  EXPECT_EQ(connection["target_state"], "STOPPED");  // not writable by create
  EXPECT_EQ(connection["create_time"], "2026-01-01T00:00:00Z");
  EXPECT_TRUE(connection["metrics"].is_null());

  const auto got = wire.Send("GET", "/v1alpha2/connections/conn-0001?view=full&response_schema_v=v2");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(Body(got), connection);
  // Requests() logs what the fake received, with the query kept as sent: undecoded and in its
  // original order.
  EXPECT_EQ(platform.Requests().back().query, "view=full&response_schema_v=v2");

  const auto patched = wire.Send("PATCH", "/v1alpha2/connections/conn-0001",
                                 R"({"id":"conn-0001","description":"d","properties":{"acks":null,"linger.ms":"5"}})");
  ASSERT_EQ(patched.status, 200) << patched.body;
  EXPECT_EQ(Body(patched)["description"], "d");
  // A null inside properties removes that key (acks) while new keys merge in. name was not sent,
  // so it keeps its value.
  EXPECT_EQ(Body(patched)["properties"], Json::parse(R"({"topic":"orders","linger.ms":"5"})"));
  EXPECT_EQ(Body(patched)["name"], "orders");

  const auto deleted = wire.Send("DELETE", "/v1alpha2/connections/conn-0001");
  EXPECT_EQ(deleted.status, 200);
  // A delete answers 200 with no body, and so with no Content-Type header either.
  EXPECT_EQ(deleted.body, "");
  EXPECT_FALSE(deleted.header.Has("Content-Type"));

  const auto gone = wire.Send("GET", "/v1alpha2/connections/conn-0001");
  EXPECT_EQ(gone.status, 404);
  // Errors share one shape: a message, a request_id and an RFC 3339 time.
  const Json error = Body(gone);
  EXPECT_TRUE(error["message"].is_string());
  EXPECT_TRUE(error["request_id"].is_string());
  EXPECT_TRUE(core::Time::ParseRFC3339(error.value("time", "")));
}

TEST(FakePlatform, IdsMatchOnTheDecodedSegment) {
  StatefulPlatform platform(Fixed());
  Wire wire(platform);
  // Insert keeps an id given in the fields instead of numbering the record, so ids with reserved
  // characters can be planted.
  platform.Connections().Insert(Json{{"id", "a/b"}, {"name", "slash"}});
  platform.Connections().Insert(Json{{"id", "a+b c"}, {"name", "plus"}});
  // Ids are compared after percent-decoding the path segment. %2F matches a slash inside the id,
  // %20 becomes a space, and a literal + stays a plus under path rules. An unencoded slash splits
  // the path, so a/b reaches no connection.
  EXPECT_EQ(Body(wire.Send("GET", "/v1alpha2/connections/a%2Fb"))["name"], "slash");
  EXPECT_EQ(Body(wire.Send("GET", "/v1alpha2/connections/a+b%20c"))["name"], "plus");
  EXPECT_EQ(wire.Send("GET", "/v1alpha2/connections/a/b").status, 404);
}

TEST(FakePlatform, ActivationRunsAConnectionWhoseMetricsOnlyItsGrantReads) {
  StatefulPlatform platform(Fixed());
  Wire wire(platform);
  const std::string id = platform.Connections().Insert(Json{{"name", "c"}, {"type", "source"}, {"stream_id", "s1"}});
  const std::string one = "/v1alpha2/connections/" + id;

  // The query and the body both feed activation: tasks=3 becomes requested_tasks, task_size
  // becomes actual_task_size, and both states go straight to RUNNING.
  const Json active = Body(wire.Send("POST", one + "/activate?force=false&tasks=3", R"({"task_size":"large"})"));
  EXPECT_EQ(active["target_state"], "RUNNING");
  EXPECT_EQ(active["actual_state"], "RUNNING");
  EXPECT_EQ(active["requested_tasks"], 3);
  EXPECT_EQ(active["actual_task_size"], "large");

  // The grant holds a token plus the exact request text to send to the data plane.
  const Json grant = Body(wire.Send("POST", one + "/metrics/token"));
  const std::string request = grant["data_plane_request"].get<std::string>();
  const std::string bearer = "Bearer " + grant["token"].get<std::string>();
  // The grant's token replaces the access token for this call.
  const auto metrics = wire.Send("POST", one + "/metrics", request, bearer);
  ASSERT_EQ(metrics.status, 200) << metrics.body;
  EXPECT_EQ(Keys(Body(metrics)), (std::vector<std::string>{"sources", "sinks", "additional", "update_time"}));
  // The stream_id set on insert shows up as a key under sources.
  EXPECT_TRUE(Body(metrics)["sources"].contains("s1"));

  // The grant is for this call only: its request text, its resource, its token.
  EXPECT_EQ(wire.Send("POST", one + "/metrics", request + " ", bearer).status, 400);
  EXPECT_EQ(wire.Send("POST", one + "/metrics", request, "Bearer " + std::string(kFakeAccessToken)).status, 401);
  const std::string other = platform.Connections().Insert(Json{{"name", "d"}});
  // 403 rather than 401: the token is known but names another connection.
  EXPECT_EQ(wire.Send("POST", "/v1alpha2/connections/" + other + "/metrics", request, bearer).status, 403);

  const Json stopped = Body(wire.Send("POST", one + "/deactivate?force=true"));
  EXPECT_EQ(stopped["actual_state"], "STOPPED");
  EXPECT_EQ(stopped["actual_tasks"], 0);
  // After deactivation the same grant still reads, and reports no sources.
  EXPECT_EQ(Body(wire.Send("POST", one + "/metrics", request, bearer))["sources"], Json::object());
}

TEST(FakePlatform, ControlPlaneWantsAnAcceptedBearerToken) {
  StatefulPlatform platform(Fixed(1));
  Wire wire(platform);
  struct Case {
    std::string authorization;
    int status;
  };
  const Case cases[] = {
      {"", 401},
      {"Bearer wrong", 401},
      {std::string("Basic ") + kFakeAccessToken, 401},
      {std::string("Bearer ") + kFakeAccessToken, 200},
  };
  // A resource route and the account route check the Authorization header alike: only the Bearer
  // scheme with the accepted token passes.
  for (const std::string target : {"/v1alpha2/connections/conn-0001", "/v1alpha2/accounts/acme"}) {
    for (const auto& c : cases) {
      const auto response = wire.Send("GET", target, "", c.authorization);
      EXPECT_EQ(response.status, c.status) << target << " with " << c.authorization;
      if (c.status == 401) {
        // A 401 carries no message field, unlike the error shape other failures use.
        EXPECT_FALSE(Body(response).contains("message")) << response.body;
      }
    }
  }
  // The account names the fake's own port as its data-plane host, so data-plane calls come back to
  // this server.
  EXPECT_EQ(Body(wire.Send("GET", "/v1alpha2/accounts/acme"))["data_plane_hostname"],
            "localhost:" + std::to_string(platform.Port()));
  // Revocation takes effect on the very next request.
  platform.Access().Revoke(kFakeAccessToken);
  EXPECT_EQ(wire.Send("GET", "/v1alpha2/connections/conn-0001").status, 401);
}

TEST(FakePlatform, FailureSwitchesActOnTheNamedRouteOnly) {
  StatefulPlatform platform(Fixed(1));
  Wire wire(platform);
  const std::string route = "/v1alpha2/connections/{id}";
  const std::string one = "/v1alpha2/connections/conn-0001";

  // Armed for GET on the connection route template with a count of 2, the failure answers the next
  // two matching requests, and then normal service resumes. The list route is another template and
  // passes through untouched.
  platform.Faults().FailNext("GET", route, Reply{503, "text/plain", "busy", {}}, 2);
  EXPECT_EQ(wire.Send("GET", "/v1alpha2/connections?page_size=1&page_token=").status, 200);
  EXPECT_EQ(wire.Send("GET", one).status, 503);
  EXPECT_EQ(wire.Send("GET", one, "", "").body, "busy");  // before the token check
  EXPECT_EQ(wire.Send("GET", one).status, 200);

  // The next reply keeps status 200 and the JSON content type but has a broken body, so a client
  // must handle a parse failure on a success. The request after it is whole again.
  platform.Faults().MalformNext("GET", route);
  const auto broken = wire.Send("GET", one);
  EXPECT_EQ(broken.status, 200);
  EXPECT_EQ(broken.header.Get("Content-Type"), "application/json");
  EXPECT_FALSE(ParseJson(broken.body));
  EXPECT_TRUE(ParseJson(wire.Send("GET", one).body));

  platform.Faults().DelayNext("GET", route, std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(wire.Send("GET", one).status, 200);
  // Only a lower bound is checked, since the delay holds the reply for at least the given time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST(FakePlatform, ClientsGivingUpOnADelayedRouteLeaveItServing) {
  const auto start = std::chrono::steady_clock::now();
  {
    StatefulPlatform platform(Fixed(1));
    // With kAlways every matching request waits 30 s. The client cancels after about 100 ms.
    // Destroying the platform at the end of the block must then end the pending wait, which the 10
    // s bound checks.
    platform.Faults().DelayNext("GET", "/v1alpha2/connections/{id}", std::chrono::seconds(30), FaultSwitches::kAlways);
    // Shared so that the canceller thread and the client read the same flag.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread canceller([cancel] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      cancel->store(true);
    });
    http::Request request;
    request.url = platform.Url() + "/v1alpha2/connections/conn-0001";
    request.header.Set("Authorization", std::string("Bearer ") + kFakeAccessToken);
    request.cancel = cancel;
    http::HttpClient client;
    const auto cancelled = client.Do(request);
    canceller.join();
    // A cancelled call returns an error, not a response.
    EXPECT_FALSE(cancelled);
    Wire wire(platform);
    // A request on another route is still answered while the delayed one hangs.
    EXPECT_EQ(wire.Send("GET", "/v1alpha2/connections?page_size=1&page_token=").status, 200);
  }
  // Going away cuts the pending delay short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(FakePlatform, TokenEndpointRotatesOrKeepsRefreshTokensByPolicy) {
  struct Case {
    RefreshTokenPolicy policy;
    bool new_refresh_token;  // the answer carries a refresh token other than the one sent
    bool has_refresh_token;
    bool old_still_accepted;
  };
  const Case cases[] = {
      {RefreshTokenPolicy::kRotate, true, true, false},
      {RefreshTokenPolicy::kKeep, false, true, true},
      {RefreshTokenPolicy::kOmit, false, false, true},
  };
  const std::string form = std::string("client_id=cli&grant_type=refresh_token&refresh_token=") + kFakeRefreshToken;
  for (const auto& c : cases) {
    // The policy's numeric value labels each case's failures.
    SCOPED_TRACE(static_cast<int>(c.policy));
    auto options = Fixed();
    options.oauth.refresh_policy = c.policy;
    StatefulPlatform platform(options);
    Wire wire(platform);
    const auto answer = wire.Send("POST", "/oauth/token", form, "", "application/x-www-form-urlencoded");
    ASSERT_EQ(answer.status, 200) << answer.body;
    const Json tokens = Body(answer);
    EXPECT_EQ(tokens["token_type"], "Bearer");
    EXPECT_EQ(tokens["expires_in"], 3600);
    EXPECT_EQ(tokens.contains("refresh_token"), c.has_refresh_token);
    // True only when a refresh token is present and differs from the one sent, which only kRotate
    // gives.
    EXPECT_EQ(tokens.contains("refresh_token") && tokens["refresh_token"] != kFakeRefreshToken, c.new_refresh_token);
    // Rotation spends the old token, while keep and omit leave it usable.
    EXPECT_EQ(platform.OAuth().AcceptsRefreshToken(kFakeRefreshToken), c.old_still_accepted);
    // The new access token opens the control plane.
    const std::string bearer = "Bearer " + tokens["access_token"].get<std::string>();
    EXPECT_EQ(wire.Send("GET", "/v1alpha2/connections?page_size=1&page_token=", "", bearer).status, 200);
  }

  auto options = Fixed();
  // With fail_status set, the endpoint answers with that status and an error/error_description
  // pair instead of tokens.
  options.oauth.fail_status = 401;
  StatefulPlatform refusing(options);
  Wire wire(refusing);
  const auto refused = wire.Send("POST", "/oauth/token", form, "", "application/x-www-form-urlencoded");
  EXPECT_EQ(refused.status, 401);
  EXPECT_TRUE(Body(refused)["error"].is_string());
  EXPECT_TRUE(Body(refused)["error_description"].is_string());
}

// With reuse detection, a spent refresh token presented again ends its whole
// session: the tokens issued along its line stop working, while a session
// from another refresh token goes on.
TEST(FakePlatform, TokenEndpointRevokesTheSessionOfAReusedRefreshToken) {
  auto options = Fixed();
  // Two refresh tokens, each starting its own session.
  options.refresh_tokens = {kFakeRefreshToken, "other-session"};
  options.oauth.refresh_policy = RefreshTokenPolicy::kRotate;
  options.oauth.detect_reuse = true;
  StatefulPlatform platform(options);
  Wire wire(platform);
  // This form has no client_id, and the refresh grant still succeeds without one.
  const auto refresh = [&](const std::string& token) {
    return wire.Send("POST", "/oauth/token", "grant_type=refresh_token&refresh_token=" + token, "",
                     "application/x-www-form-urlencoded");
  };
  const auto opens = [&](const Json& tokens) {
    const std::string bearer = "Bearer " + tokens["access_token"].get<std::string>();
    return wire.Send("GET", "/v1alpha2/connections?page_size=1&page_token=", "", bearer).status == 200;
  };

  const auto first = refresh(kFakeRefreshToken);
  ASSERT_EQ(first.status, 200) << first.body;
  const Json rotated = Body(first);
  const auto second = refresh(rotated["refresh_token"]);
  ASSERT_EQ(second.status, 200) << second.body;
  const Json newest = Body(second);
  const auto other = refresh("other-session");
  ASSERT_EQ(other.status, 200) << other.body;
  EXPECT_TRUE(opens(newest));

  // The first rotation spent kFakeRefreshToken, so this is reuse. It is refused with
  // invalid_grant, and every token descended from it stops working, both rotated and newest.
  const auto reused = refresh(kFakeRefreshToken);
  EXPECT_EQ(reused.status, 400);
  EXPECT_EQ(Body(reused)["error"], "invalid_grant");
  EXPECT_FALSE(platform.OAuth().AcceptsRefreshToken(newest["refresh_token"]));
  EXPECT_FALSE(opens(newest));
  EXPECT_FALSE(opens(rotated));
  // The session begun from other-session is untouched.
  EXPECT_TRUE(opens(Body(other)));
  EXPECT_TRUE(platform.OAuth().AcceptsRefreshToken(Body(other)["refresh_token"]));
}

TEST(FakePlatform, TokenEndpointChecksTheGrant) {
  StatefulPlatform platform(Fixed());
  Wire wire(platform);
  struct Case {
    std::string form;
    int status;
    std::string error;
  };
  // An unknown code or refresh token gives invalid_grant, a missing code gives invalid_request,
  // and an unserved grant type gives unsupported_grant_type. All of them answer 400.
  const Case cases[] = {
      {"grant_type=authorization_code&code=never-issued&code_verifier=v&redirect_uri=r", 400, "invalid_grant"},
      {"grant_type=authorization_code&code_verifier=v", 400, "invalid_request"},
      {"grant_type=refresh_token&refresh_token=unknown", 400, "invalid_grant"},
      {"grant_type=password", 400, "unsupported_grant_type"},
  };
  for (const auto& c : cases) {
    const auto answer = wire.Send("POST", "/oauth/token", c.form, "", "application/x-www-form-urlencoded");
    EXPECT_EQ(answer.status, c.status) << c.form;
    // A case with an empty error checks only the status.
    if (!c.error.empty()) {
      EXPECT_EQ(Body(answer)["error"], c.error) << c.form;
    }
  }
}

// The authorization-code grant as a client meets it: a code issued for a
// PKCE challenge is redeemed once, by the client it was issued to, with the
// redirect URI it was issued for and the verifier behind the challenge.
TEST(FakePlatform, AuthorizationCodeGrantChecksPkce) {
  StatefulPlatform platform(Fixed());
  Wire wire(platform);
  std::int64_t next = 0;
  // The generator is fed 0, 1, 2 and so on, so the verifier and its challenge are the same on
  // every run.
  const auto verifier = service::auth::CreateCodeVerifierWithLength(64, [&] { return next++; });
  ASSERT_TRUE(verifier);
  const std::string redirect = "https://app.velquarin.example/callback/cli/auth";
  const std::string authorize =
      "https://auth.velquarin.example/authorize?client_id=cli&code_challenge=" + verifier->CodeChallengeS256().value() +
      "&code_challenge_method=S256&redirect_uri=" + core::QueryEscape(redirect) + "&response_type=code&state=st%2Fate";
  const auto exchange = [&](const std::string& code, const std::string& client, const std::string& redirect_uri,
                            const std::string& code_verifier) {
    const std::string form = "client_id=" + client + "&code=" + code + "&code_verifier=" + code_verifier +
                             "&grant_type=authorization_code&redirect_uri=" + core::QueryEscape(redirect_uri);
    return wire.Send("POST", "/oauth/token", form, "", "application/x-www-form-urlencoded");
  };

  // SignInAt gets the fake's port alongside this URL and reports the redirect's status, location,
  // code and state.
  const SignIn first = SignInAt(platform.Port(), authorize);
  ASSERT_EQ(first.status, 302);
  EXPECT_TRUE(first.location.starts_with(redirect + "?code=")) << first.location;
  EXPECT_EQ(first.state, "st/ate");
  const auto granted = exchange(first.code, "cli", redirect, verifier->Value);
  ASSERT_EQ(granted.status, 200) << granted.body;
  const std::string bearer = "Bearer " + Body(granted)["access_token"].get<std::string>();
  EXPECT_EQ(wire.Send("GET", "/v1alpha2/connections?page_size=1&page_token=", "", bearer).status, 200);
  // A code redeems once only.
  EXPECT_EQ(Body(exchange(first.code, "cli", redirect, verifier->Value))["error"], "invalid_grant") << "used twice";

  struct Case {
    std::string name, client, redirect_uri, code_verifier, error;
  };
  // At 43 characters this passes the length check, which the short case shows exists, so only the
  // mismatch with the challenge refuses it. abc fails earlier, with invalid_request.
  const std::string other_verifier(43, 'a');
  const Case refusals[] = {
      {"another client", "other", redirect, verifier->Value, "invalid_grant"},
      {"another redirect", "cli", redirect + "/x", verifier->Value, "invalid_grant"},
      {"wrong verifier", "cli", redirect, other_verifier, "invalid_grant"},
      {"short verifier", "cli", redirect, "abc", "invalid_request"},
  };
  for (const auto& c : refusals) {
    // Each refusal needs a fresh code, because a refused exchange spends the one it used.
    const SignIn signIn = SignInAt(platform.Port(), authorize);
    const auto refused = exchange(signIn.code, c.client, c.redirect_uri, c.code_verifier);
    EXPECT_EQ(refused.status, 400) << c.name;
    EXPECT_EQ(Body(refused)["error"], c.error) << c.name;
    EXPECT_EQ(Body(exchange(signIn.code, "cli", redirect, verifier->Value))["error"], "invalid_grant")
        << c.name << ": a refused code stays spent";
  }

  // Each query breaks one rule of the authorization request: method plain, no challenge, no state,
  // or response_type token. Each must be refused and yield no code.
  const std::pair<std::string, std::string> badAuthorizations[] = {
      {"plain challenge", "client_id=cli&code_challenge=" + verifier->CodeChallengeS256().value() +
                              "&code_challenge_method=plain&redirect_uri=r&response_type=code&state=s"},
      {"no challenge", "client_id=cli&code_challenge_method=S256&redirect_uri=r&response_type=code&state=s"},
      {"no state", "client_id=cli&code_challenge=" + verifier->CodeChallengeS256().value() +
                       "&code_challenge_method=S256&redirect_uri=r&response_type=code"},
      {"token response", "client_id=cli&code_challenge=" + verifier->CodeChallengeS256().value() +
                             "&code_challenge_method=S256&redirect_uri=r&response_type=token&state=s"},
  };
  for (const auto& [name, query] : badAuthorizations) {
    const SignIn refused = SignInAt(platform.Port(), "https://auth.velquarin.example/authorize?" + query);
    EXPECT_EQ(refused.status, 400) << name;
    EXPECT_EQ(refused.code, "") << name;
  }
}

}  // namespace
}  // namespace velquarin::testing
