/*
 * Tests the authorization context against a scripted token endpoint and a settable clock. It
 * covers building the authorization URL with its state and verifier, exchanging a code for tokens,
 * handing out or refreshing the current token set, and a transport that adds the bearer header.
 * Each test arranges the config (random source, environment, callbacks, exclusive hooks), queues
 * the endpoint's answer and then checks both the result and the recorded requests. AuthUrl must
 * run before ExchangeCode, because the exchange checks the state drawn by the latest URL. Failure
 * cases also check that nothing is stored and that error text carries no token.
 */
#include "sdk/service/auth/context.hpp"

#include <signal.h>

#include <array>
#include <barrier>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/auth_fixtures.hpp"
#include "support/stop_signals.hpp"

namespace velquarin::service::auth::testing {
namespace {

using std::chrono::seconds;

// A set whose expiry equals the fixture's now, so it is valid at kNow and expired one second
// later. Most refresh tests start from it and move the clock one second forward to force a refresh
// with refresh-0.
const TokenSet kStored{.AccessToken = "access-0", .RefreshToken = "refresh-0", .IdToken = "id-0", .Expiry = kNow};

// Builds a response that has only a status, for inner transports whose body and headers the test
// does not check.
http::Response WithStatus(int status) {
  http::Response response;
  response.status = status;
  return response;
}

// ---- Authorization URL -----------------------------------------------------

struct AuthUrlCase {
  // The environment name as put in the config. The cases show that matching ignores case ("DeV"
  // selects dev) and that an unknown name such as "staging" gets the prod hosts.
  std::string env;
  std::string organization;
  // Extra scopes are appended after the fixed openid, profile and offline_access. They keep their
  // order and are not deduplicated, so openid appears twice in the second case.
  std::vector<std::string> scopes;
  std::string expected;
};

// The expected query keys are in alphabetical order: audience, client_id, code_challenge,
// code_challenge_method, organization (only when set), redirect_uri, response_type, scope, state.
// Spaces are encoded as + and reserved characters are percent-encoded.
TEST_F(SessionTest, AuthUrlSelectsTheEnvironmentAndOrdersTheQuery) {
  const std::string fixed = std::string("&code_challenge=") + kFirstChallenge + "&code_challenge_method=S256";
  const std::string redirect = "redirect_uri=https%3A%2F%2Fapp.velquarin.example%2Fcallback%2Fcli%2Fauth";
  const std::string state = std::string("&state=") + kFirstState;
  const std::vector<AuthUrlCase> cases = {
      {"",
       "",
       {},
       "https://auth.velquarin.example/authorize?audience=https%3A%2F%2Fapi.velquarin.example%2F&client_id=cli-client" +
           fixed + "&" + redirect + "&response_type=code&scope=openid+profile+offline_access" + state},
      {"DeV",
       "org 1",
       {"read:all", "openid"},
       "https://auth.dev.velquarin.example/authorize?audience=https%3A%2F%2Fapi.dev.velquarin.example%2F"
       "&client_id=cli-client" +
           fixed + "&organization=org+1&" + redirect +
           "&response_type=code&scope=openid+profile+offline_access+read%3Aall+openid" + state},
      {"staging",
       "",
       {},
       "https://auth.velquarin.example/authorize?audience=https%3A%2F%2Fapi.velquarin.example%2F&client_id=cli-client" +
           fixed + "&" + redirect + "&response_type=code&scope=openid+profile+offline_access" + state},
  };
  for (const auto& c : cases) {
    // Each case works on its own copy of the fixture config with a fresh CountingSource, so every
    // URL draws the same first state and challenge, and the expected strings can use kFirstState
    // and kFirstChallenge.
    auto own = std::make_shared<Config>(*config);
    own->RandSource = CountingSource();
    own->VelquarinEnv = c.env;
    own->OrganizationId = c.organization;
    own->Scopes = c.scopes;
    EXPECT_EQ(NewContext(own)->AuthUrl().value(), c.expected) << "env " << c.env;
  }
}

// Even with the AllOnesLowByte source, every decoded state byte must be below 255 (no 0xff). The
// state is 32 bytes, which is 43 characters in unpadded URL base64 (32 * 4 / 3 = 42.67, rounded
// up).
TEST_F(SessionTest, AuthUrlStateIs32BytesBelow255) {
  config->RandSource = AllOnesLowByte();
  const std::string url = context->AuthUrl().value();
  // The +7 skips the "&state=" prefix. If find fails, npos + 7 wraps around, so the assertion
  // compares against npos + 7 rather than npos.
  const auto start = url.find("&state=") + 7;
  ASSERT_NE(start, std::string::npos + 7);
  // State is the last query parameter, so the rest of the URL is the state.
  const std::string state = url.substr(start);
  EXPECT_EQ(state.size(), 43u);
  const std::string bytes = DecodeRawUrl(state);
  EXPECT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes.find('\xff'), std::string::npos) << state;
}

// A random source that fails, while the state or the verifier is drawn, fails
// the authorization URL and leaves the pending authorization as it was.
TEST_F(SessionTest, AuthUrlPassesOnTheRandomSourceError) {
  // good is how many draws succeed before the source fails. The four values put the failure at
  // different draws, the first of them at once.
  for (const int good : {0, 31, 32, 95}) {
    SCOPED_TRACE(good);
    // A successful URL first, so a pending authorization exists that the failing call must leave
    // untouched.
    config->RandSource = CountingSource();
    ASSERT_TRUE(context->AuthUrl());
    auto draws = std::make_shared<int>(0);
    // The source succeeds for the first good draws and fails on draw good + 1. The counter sits
    // behind a shared_ptr, so every copy of the lambda counts into the same int.
    config->RandSource = [draws, good]() -> core::Result<std::int64_t> {
      if ((*draws)++ >= good) return core::Fail("secure random source failed: no entropy");
      return 1;
    };
    const auto url = context->AuthUrl();
    ASSERT_FALSE(url.has_value());
    EXPECT_EQ(url.error().message(), "secure random source failed: no entropy");
    // Exactly good + 1 draws: AuthUrl stops at the first failed draw and makes no further calls.
    EXPECT_EQ(*draws, good + 1);

    // The exchange with the first state still succeeds and sends the first verifier. This proves
    // the failed call replaced neither the pending state nor the pending verifier.
    Answer(200, R"({"access_token":"access-1","expires_in":60})");
    auto tokens = context->ExchangeCode("code", kFirstState);
    ASSERT_TRUE(tokens.has_value()) << tokens.error().message();
    const std::string body = endpoint.Requests().back().body;
    EXPECT_NE(body.find(std::string("code_verifier=") + kFirstVerifier), std::string::npos) << body;
  }
}

// authConfigMap holds exactly two entries. EnvironmentConfig ignores case but not trailing
// whitespace, and for any name it does not match it returns the prod entry itself (the same
// address, not a copy).
TEST(AuthConfigTest, EachEnvironmentHasItsHostsAndOthersFallBackToProd) {
  EXPECT_EQ(authConfigMap.size(), 2u);
  const AuthConfig& dev = authConfigMap.at("dev");
  EXPECT_EQ(dev.AuthUrl, "https://auth.dev.velquarin.example/authorize");
  EXPECT_EQ(dev.TokenUrl, "https://auth.dev.velquarin.example/oauth/token");
  EXPECT_EQ(dev.Audience, "https://api.dev.velquarin.example/");
  EXPECT_EQ(&EnvironmentConfig("PROD"), &authConfigMap.at("prod"));
  EXPECT_EQ(&EnvironmentConfig("dev "), &authConfigMap.at("prod"));
}

// ---- Code exchange ---------------------------------------------------------

TEST_F(SessionTest, ExchangeCodePostsTheFormAndStoresTheTokens) {
  // An authorization URL must come first, so that kFirstState and its verifier are pending.
  ASSERT_FALSE(context->AuthUrl().value().empty());
  Answer(200, R"({"access_token":"access-1","refresh_token":"refresh-1","id_token":"id-1",)"
              R"("token_type":"Bearer","expires_in":3600,"scope":"openid"})");

  auto tokens = context->ExchangeCode("code/1", kFirstState);
  ASSERT_TRUE(tokens.has_value()) << tokens.error().message();
  EXPECT_EQ(tokens->AccessToken, "access-1");
  EXPECT_EQ(tokens->RefreshToken, "refresh-1");
  EXPECT_EQ(tokens->IdToken, "id-1");
  // Expiry is the clock's now plus expires_in, here kNow + 3600 s.
  EXPECT_EQ(tokens->Expiry, kNow.Add(seconds(3600)));

  const auto requests = endpoint.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].url, kProdTokenUrl);
  EXPECT_EQ(requests[0].header.Get("Content-Type"), "application/x-www-form-urlencoded");
  // Form keys are sorted. The code is percent-encoded ("code/1" becomes code%2F1), and the pending
  // verifier and the same redirect URI as the URL go along.
  EXPECT_EQ(requests[0].body, std::string("client_id=cli-client&code=code%2F1&code_verifier=") + kFirstVerifier +
                                  "&grant_type=authorization_code"
                                  "&redirect_uri=https%3A%2F%2Fapp.velquarin.example%2Fcallback%2Fcli%2Fauth");

  // Stored: the next GetToken needs no request.
  auto current = context->GetToken();
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->AccessToken, "access-1");
  // Still one request: the exchanged set became the current set.
  EXPECT_EQ(endpoint.Requests().size(), 1u);
}

TEST_F(SessionTest, ExchangeCodeChecksThePendingState) {
  const std::string kStateMessage = "request state invalid or response state does not match request state";
  // Before any authorization URL, the state is what is missing.
  auto early = context->ExchangeCode("code", "");
  ASSERT_FALSE(early.has_value());
  EXPECT_EQ(early.error().message(), kStateMessage);

  // The second URL replaces the pending state. The first state, an empty one and an unrelated one
  // are therefore all refused with the same message.
  const std::string first = context->AuthUrl().value();
  const std::string second = context->AuthUrl().value();
  EXPECT_NE(first, second);
  for (const std::string& state : {std::string(kFirstState), std::string(""), std::string("other")}) {
    auto result = context->ExchangeCode("code", state);
    ASSERT_FALSE(result.has_value()) << state;
    EXPECT_EQ(result.error().message(), kStateMessage);
  }
  // Every state mismatch is caught before any request is made.
  EXPECT_TRUE(endpoint.Requests().empty());
}

// Without expires_in the expiry is now itself, which still counts as valid at that instant.
// Without refresh_token that field stays empty.
TEST_F(SessionTest, AnswerWithoutLifetimeExpiresAtOnce) {
  ASSERT_TRUE(context->AuthUrl());
  Answer(200, R"({"access_token":"access-1"})");
  auto tokens = context->ExchangeCode("code", kFirstState);
  ASSERT_TRUE(tokens.has_value()) << tokens.error().message();
  EXPECT_EQ(tokens->Expiry, kNow);
  EXPECT_TRUE(tokens->RefreshToken.empty());
}

// The callback's failure becomes the exchange's error, and the new set is not kept. A later
// GetToken finds no tokens at all.
TEST_F(SessionTest, OnTokenUpdatedErrorStopsTheStoring) {
  std::vector<TokenSet> told;
  config->OnTokenUpdated = [&](TokenSet tokens) -> core::Status {
    told.push_back(tokens);
    return core::Fail("write auth: disk full");
  };
  ASSERT_TRUE(context->AuthUrl());
  Answer(200, R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":60})");
  auto result = context->ExchangeCode("code", kFirstState);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "write auth: disk full");
  // Called exactly once, with the new set, before the failure is returned.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].AccessToken, "access-1");
  auto current = context->GetToken();
  ASSERT_FALSE(current.has_value());
  EXPECT_EQ(current.error().message(), "no refresh token available and token expired");
}

// ---- Current token and refresh ---------------------------------------------

TEST_F(SessionTest, GetTokenWithoutTokensFails) {
  // A context never given tokens and one cleared with nullopt fail the same way, and neither
  // touches the endpoint.
  for (const bool set_empty : {false, true}) {
    if (set_empty) context->SetToken(std::nullopt);
    auto result = context->GetToken();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "no refresh token available and token expired");
  }
  EXPECT_TRUE(endpoint.Requests().empty());
}

// Expiry equal to now counts as valid and needs no request. One second later, GetToken refreshes.
TEST_F(SessionTest, ExpiryEqualToNowIsValidOneSecondLaterItRefreshes) {
  context->SetToken(kStored);
  auto same = context->GetToken();
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->AccessToken, "access-0");
  EXPECT_TRUE(endpoint.Requests().empty());

  // The environment is changed after the context was built, yet the refresh goes to the dev token
  // URL, so the environment is looked up when the refresh runs.
  config->VelquarinEnv = "Dev";
  clock->Set(kNow.Add(seconds(1)));
  Answer(200, R"({"access_token":"access-1","refresh_token":"refresh-1","id_token":"id-1","expires_in":120})");
  auto fresh = context->GetToken();
  ASSERT_TRUE(fresh.has_value()) << fresh.error().message();
  EXPECT_EQ(fresh->AccessToken, "access-1");
  EXPECT_EQ(fresh->RefreshToken, "refresh-1");
  // 121 is the one second the clock moved plus expires_in of 120.
  EXPECT_EQ(fresh->Expiry, kNow.Add(seconds(121)));
  const auto requests = endpoint.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url, "https://auth.dev.velquarin.example/oauth/token");
  // The refresh form has sorted keys and carries the stored refresh token.
  EXPECT_EQ(requests[0].body, "client_id=cli-client&grant_type=refresh_token&refresh_token=refresh-0");
}

// An answer with only access_token and expires_in keeps the stored refresh and id tokens in the
// new set.
TEST_F(SessionTest, RefreshKeepsTokensTheAnswerLeavesOut) {
  std::vector<TokenSet> told;
  config->OnTokenUpdated = [&](TokenSet tokens) -> core::Status {
    told.push_back(tokens);
    return core::Ok();
  };
  context->SetToken(kStored);
  clock->Set(kNow.Add(seconds(5)));
  Answer(200, R"({"access_token":"access-1","expires_in":60})");
  auto fresh = context->GetToken();
  ASSERT_TRUE(fresh.has_value()) << fresh.error().message();
  EXPECT_EQ(fresh->AccessToken, "access-1");
  EXPECT_EQ(fresh->RefreshToken, "refresh-0");
  EXPECT_EQ(fresh->IdToken, "id-0");
  // The callback, which writes the auth file, sees the same merged set.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].RefreshToken, "refresh-0");
  EXPECT_EQ(told[0].IdToken, "id-0");
}

// One failing refresh: the status and body the endpoint answers with, and the exact error message
// expected.
struct FailureCase {
  int status;
  std::string body;
  std::string message;
};

// Every failed refresh leaves the stored set as it was, and no error text
// carries a token.
TEST_F(SessionTest, FailedRefreshKeepsTheOldSet) {
  std::vector<FailureCase> cases;
  // For each of these statuses, an OAuth-style error body is reported as "error: description".
  for (const int status : {400, 401, 403, 405, 429, 500, 501, 503}) {
    cases.push_back({status, R"({"error":"invalid_grant","error_description":"Unknown or invalid refresh token."})",
                     "invalid_grant: Unknown or invalid refresh token."});
  }
  // An empty error object gives ": ". Bodies that are not JSON give the parser's message. Statuses
  // such as 404, and 201 despite being a success, are unsupported. Wrong types for expires_in are
  // refused, as are tokens holding CR, LF or NUL. A 70000-byte description is cut to 65536 bytes,
  // and the 4464 bytes left out are shown as 5 KiB, so the count rounds up. Tokens over 65536
  // bytes are refused.
  const std::vector<FailureCase> more = {
      {401, "{}", ": "},
      {400, "<html>bad</html>", "invalid character '<' looking for beginning of value"},
      {503, "", "unexpected end of JSON input"},
      {404, "{}", "token request failed: unsupported api response 404 Not Found"},
      {201, R"({"access_token":"secret-access"})", "token request failed: unsupported api response 201 Created"},
      {200, R"({"access_token":"secret-access","expires_in":"3600"})",
       "json: cannot unmarshal string into Go struct field tokenResponse.expires_in of type int64"},
      {200, R"({"access_token":"secret-access","expires_in":3600.5})",
       "json: cannot unmarshal number 3600.5 into Go struct field tokenResponse.expires_in of type int64"},
      {200, R"({"access_token":"secret-access" "expires_in":1})", "invalid character '\"' after object key:value pair"},
      {200, R"(["secret-access"])", "json: cannot unmarshal array into Go value of type auth.tokenResponse"},
      // A token that would split the request it goes into is neither used nor stored.
      {200, R"({"access_token":"secret-access\r\nX-Injected: 1","expires_in":60})",
       "token request failed: access_token holds a line break or NUL character"},
      {200, R"({"access_token":"secret-access","refresh_token":"r\n","expires_in":60})",
       "token request failed: refresh_token holds a line break or NUL character"},
      {200, R"({"access_token":"secret-access","id_token":"i\u0000d","expires_in":60})",
       "token request failed: id_token holds a line break or NUL character"},
      {400, R"({"error":"invalid_grant","error_description":")" + std::string(70000, 'd') + "\"}",
       "invalid_grant: " + std::string(65536, 'd') + "\u2026 (70000 bytes, 5 KiB left out)"},
      // Nor is one that no request could carry.
      {200, R"({"access_token":"secret-access","expires_in":60,"refresh_token":")" + std::string(65537, 'r') + "\"}",
       "token request failed: refresh_token is longer than 64 KiB (65537 bytes)"},
      {200, R"({"access_token":")" + std::string(1 << 20, 'a') + "\"}",
       "token request failed: access_token is longer than 64 KiB (1048576 bytes)"},
  };
  cases.insert(cases.end(), more.begin(), more.end());

  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.status, c.body));
    // A fresh Session per case, so no stored set or queued answer carries over into the next case.
    Session s;
    s.context->SetToken(kStored);
    s.clock->Set(kNow.Add(seconds(1)));
    s.Answer(c.status, c.body);
    auto result = s.context->GetToken();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.message);
    // Neither the answered token nor the stored refresh token may appear in the message.
    EXPECT_EQ(result.error().message().find("secret-access"), std::string::npos);
    EXPECT_EQ(result.error().message().find("refresh-0"), std::string::npos);

    // Back at kNow the stored set is valid again, so it is handed out without a request. The count
    // stays at the one failed refresh.
    s.clock->Set(kNow);
    auto kept = s.context->GetToken();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->AccessToken, "access-0");
    EXPECT_EQ(s.endpoint.Requests().size(), 1u);
  }
}

// A 200 answer without an access token is refused, by the code exchange and
// the refresh alike: nobody is told of it, nothing is stored, and the set
// held before stays.
TEST(TokenAnswerTest, AnAnswerWithoutAnAccessTokenIsNeitherToldNorStored) {
  // The same refusal message is expected from the code exchange and from the refresh.
  const std::string kRefused = "token request failed: response holds no access_token";
  const std::string bodies[] = {
      "{}",
      R"({"access_token":""})",
      R"({"access_token":null,"refresh_token":"refresh-1","expires_in":60})",
      R"({"token_type":"Bearer","refresh_token":"refresh-1","id_token":"id-1","expires_in":3600})",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    // Each body is tried once as a code exchange and once as a refresh, each time in a fresh
    // Session.
    for (const bool refresh : {false, true}) {
      SCOPED_TRACE(refresh ? "refresh" : "code exchange");
      Session s;
      std::vector<TokenSet> told;
      s.config->OnTokenUpdated = [&told](TokenSet tokens) -> core::Status {
        told.push_back(std::move(tokens));
        return core::Ok();
      };
      s.Answer(200, body);
      core::Result<TokenSet> result = core::Fail("not run");
      // The refresh path needs a stored set that has expired. The exchange path needs a pending
      // state from AuthUrl.
      if (refresh) {
        s.context->SetToken(kStored);
        s.clock->Set(kNow.Add(seconds(1)));
        result = s.context->GetToken();
      } else {
        ASSERT_TRUE(s.context->AuthUrl());
        result = s.context->ExchangeCode("code", kFirstState);
      }
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), kRefused);
      // The callback was never called, and exactly one request was made.
      EXPECT_TRUE(told.empty());
      EXPECT_EQ(s.endpoint.Requests().size(), 1u);

      // What was held before is held still: the stored set, or none at all.
      s.clock->Set(kNow);
      auto held = s.context->GetToken();
      if (refresh) {
        ASSERT_TRUE(held.has_value()) << held.error().message();
        EXPECT_EQ(held->AccessToken, kStored.AccessToken);
        EXPECT_EQ(held->RefreshToken, kStored.RefreshToken);
      } else {
        ASSERT_FALSE(held.has_value());
        EXPECT_EQ(held.error().message(), "no refresh token available and token expired");
      }
    }
  }
}

// The largest token taken is 64 KiB, from the token endpoint and from a set
// handed in (the auth file) alike.
TEST_F(SessionTest, TokensUpTo64KiBAreTaken) {
  // 65536 bytes, the largest token length accepted.
  const std::string largest(65536, 'a');
  context->SetToken(kStored);
  clock->Set(kNow.Add(seconds(1)));
  Answer(200, R"({"access_token":")" + largest + R"(","refresh_token":")" + largest + R"(","expires_in":60})");
  auto refreshed = context->GetToken();
  ASSERT_TRUE(refreshed.has_value()) << refreshed.error().message();
  EXPECT_EQ(refreshed->AccessToken, largest);
  // The 64 KiB set is now current and valid, so a second call succeeds without another request.
  ASSERT_TRUE(context->GetToken().has_value());

  const std::pair<const char*, std::string TokenSet::*> tokens[] = {{"access_token", &TokenSet::AccessToken},
                                                                    {"refresh_token", &TokenSet::RefreshToken},
                                                                    {"id_token", &TokenSet::IdToken}};
  // For each field in turn, a stored set that is still valid but has that field one byte over the
  // limit is refused by GetToken. The size check applies even when no refresh is needed.
  for (const auto& [key, token] : tokens) {
    TokenSet stored = kStored;
    stored.Expiry = kNow.Add(seconds(3600));
    stored.*token = largest + "a";
    context->SetToken(stored);
    auto refused = context->GetToken();
    ASSERT_FALSE(refused.has_value()) << key;
    EXPECT_EQ(refused.error().message(), fmt::format("the stored {} is longer than 64 KiB (65537 bytes)", key));
  }
  // Only the first refresh reached the endpoint. The oversized stored sets were refused without a
  // request.
  EXPECT_EQ(endpoint.Requests().size(), 1u);
}

TEST_F(SessionTest, TokenEndpointErrorIsInspectable) {
  context->SetToken(kStored);
  clock->Set(kNow.Add(seconds(1)));
  Answer(400, R"({"error":"invalid_grant","error_description":"expired"})");
  auto result = context->GetToken();
  ASSERT_FALSE(result.has_value());
  // The error carries an ErrorResponse cause whose fields hold the endpoint's error and
  // error_description.
  const auto* cause = result.error().As<ErrorResponse>();
  ASSERT_NE(cause, nullptr);
  EXPECT_EQ(cause->ErrorType, "invalid_grant");
  EXPECT_EQ(cause->ErrorDescription, "expired");
}

TEST_F(SessionTest, TransportErrorNamesTheRequest) {
  context->SetToken(kStored);
  clock->Set(kNow.Add(seconds(1)));
  // Queues a transport failure in place of an answer.
  endpoint.Push(core::Fail("connection refused"));
  auto result = context->GetToken();
  ASSERT_FALSE(result.has_value());
  // A transport failure is wrapped as `Post "token URL": cause`.
  EXPECT_EQ(result.error().message(), std::string("Post \"") + kProdTokenUrl + "\": connection refused");
}

// A clock whose first two readings wait for each other, so that two callers
// both find the set expired before either refreshes it.
class MeetingClock final : public Clock {
 public:
  // The first two calls each block at the barrier until the other arrives. Every call returns one
  // second past kNow, so both threads find kStored expired before either one refreshes.
  [[nodiscard]] core::Time Now() const override {
    if (calls_.fetch_add(1) < 2) meet_.arrive_and_wait();
    return kNow.Add(seconds(1));
  }

 private:
  // mutable because Now is const; the atomic counts calls across threads.
  mutable std::atomic<int> calls_ = 0;
  mutable std::barrier<> meet_{2};
};

// Two threads call GetToken at once. With a rotating refresh token, only one request is sent and
// both callers get its set, so the spent refresh-0 is not sent twice. When the answer keeps
// refresh-0, both requests are sent and the callers get different access tokens.
TEST(ConcurrentRefreshTest, RotatedRefreshTokenIsUsedOnce) {
  for (const bool rotates : {true, false}) {
    SCOPED_TRACE(rotates ? "rotating" : "same refresh token");
    std::atomic<int> requests = 0;
    auto config = std::make_shared<Config>();
    config->ClientId = "cli-client";
    config->Clock = std::make_shared<MeetingClock>();
    config->Client = std::make_shared<http::HttpClient>([&](http::Request&) -> core::Result<http::Response> {
      // n numbers the requests, so each answer's tokens can be told apart.
      const int n = ++requests;
      http::Response response;
      response.status = 200;
      response.body = fmt::format(R"({{"access_token":"access-{}","refresh_token":"{}","expires_in":60}})", n,
                                  rotates ? fmt::format("refresh-{}", n) : std::string("refresh-0"));
      return response;
    });
    auto context = NewContext(config);
    context->SetToken(kStored);

    // Starts as failures, so a thread that never wrote its result fails the assertions.
    std::array<core::Result<TokenSet>, 2> results = {core::Fail("not run"), core::Fail("not run")};
    std::thread first([&] { results[0] = context->GetToken(); });
    std::thread second([&] { results[1] = context->GetToken(); });
    first.join();
    second.join();

    ASSERT_TRUE(results[0].has_value());
    ASSERT_TRUE(results[1].has_value());
    if (rotates) {
      EXPECT_EQ(requests.load(), 1);
      EXPECT_EQ(results[0]->AccessToken, "access-1");
      EXPECT_EQ(results[1]->AccessToken, "access-1");
    } else {
      EXPECT_EQ(requests.load(), 2);
      EXPECT_NE(results[0]->AccessToken, results[1]->AccessToken);
    }
  }
}

// ---- Refresh across processes ----------------------------------------------

// With RefreshExclusively, a refresh goes through it: the set it gives back,
// whether from the refresh it ran or from another process's store, becomes
// the current set; its failure leaves the old one.
TEST_F(SessionTest, ExclusiveRefreshDecidesWhetherToAsk) {
  // Another process's set, valid until 59 seconds after the moved clock.
  const TokenSet theirs{.AccessToken = "access-theirs",
                        .RefreshToken = "refresh-theirs",
                        .IdToken = "id-theirs",
                        .Expiry = kNow.Add(seconds(60))};
  struct Case {
    std::string name;
    // What the hook does, given the refresh it may run.
    std::function<core::Result<TokenSet>(const std::function<core::Result<TokenSet>()>&)> decide;
    // How many requests the endpoint should have received.
    std::size_t requests;
    std::string current;  // the access token then current, or the error
  };
  const Case cases[] = {
      {"it refreshes", [](const auto& refresh) { return refresh(); }, 1, "access-1"},
      {"another process's set", [&](const auto&) -> core::Result<TokenSet> { return theirs; }, 0, "access-theirs"},
      {"it fails",
       [](const auto&) -> core::Result<TokenSet> { return core::Fail("lock auth.lock: no locks available"); }, 0,
       "lock auth.lock: no locks available"},
      {"another process's set is too large",
       [&](const auto&) -> core::Result<TokenSet> {
         TokenSet huge = theirs;
         huge.AccessToken.assign(65537, 'a');
         return huge;
       },
       0, "the stored access_token is longer than 64 KiB (65537 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    std::vector<TokenSet> held;
    // The hook records the set it was given and returns whatever the case decides: running the
    // refresh itself or not.
    s.config->RefreshExclusively = [&](const TokenSet& h, const http::CancelFlag&,
                                       const std::function<core::Result<TokenSet>()>& refresh) {
      held.push_back(h);
      return c.decide(refresh);
    };
    s.context->SetToken(kStored);
    s.clock->Set(kNow.Add(seconds(1)));
    s.Answer(200, R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":60})");

    auto first = s.context->GetToken();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].RefreshToken, "refresh-0");
    EXPECT_EQ(s.endpoint.Requests().size(), c.requests);
    EXPECT_EQ(first ? first->AccessToken : first.error().message(), c.current);
    // A set taken is current: valid, it is handed out without another refresh.
    auto again = s.context->GetToken();
    // On success, the taken set is current and valid, so the hook is not called again. On failure,
    // the old set is still expired, and the second call enters the hook again.
    EXPECT_EQ(held.size(), first ? 1u : 2u);
    if (first) {
      EXPECT_EQ(again.value().AccessToken, c.current);
    }
  }
}

// With ExchangeExclusively, a code exchange goes through it: sent only when
// it runs the exchange, and not at all when it fails first.
TEST_F(SessionTest, ExclusiveExchangeDecidesWhetherToSend) {
  for (const bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "the store is ready" : "the store fails");
    Session s;
    int calls = 0;
    s.config->ExchangeExclusively = [&](const std::function<core::Result<TokenSet>()>& exchange) {
      ++calls;
      // Fails before running the exchange, so no request is sent and the hook's error is returned.
      if (!ready) return core::Result<TokenSet>(core::Fail("open auth.lock: is a directory"));
      return exchange();
    };
    ASSERT_TRUE(s.context->AuthUrl());
    s.Answer(200, R"({"access_token":"access-1","expires_in":60})");
    auto exchanged = s.context->ExchangeCode("code", kFirstState);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.endpoint.Requests().size(), ready ? 1u : 0u);
    EXPECT_EQ(exchanged ? exchanged->AccessToken : exchanged.error().message(),
              ready ? "access-1" : "open auth.lock: is a directory");
  }
}

// Which failures say that the tokens are unusable: none to refresh with, or
// the token endpoint's refusal or useless answer. Not reaching the endpoint,
// or not storing its answer, says nothing about them.
TEST_F(SessionTest, OnlyFailuresOfTheTokensThemselvesMakeThemUnusable) {
  struct Case {
    std::string name;
    // The set stored before GetToken, or none.
    std::optional<TokenSet> held;
    std::function<void(Session&)> arrange;
    // What AreUnusable must say about the resulting error.
    bool unusable;
  };
  const TokenSet noRefresh{.AccessToken = "access-0", .RefreshToken = "", .IdToken = "", .Expiry = kNow};
  // Builds an arrange step that queues one endpoint answer.
  const auto answer = [](int status, std::string body) {
    return [status, body](Session& s) { s.Answer(status, body); };
  };
  const Case cases[] = {
      {"no tokens", std::nullopt, [](Session&) {}, true},
      {"expired without a refresh token", noRefresh, [](Session&) {}, true},
      {"refused with a reason", kStored, answer(400, R"({"error":"invalid_grant","error_description":"x"})"), true},
      {"refused without JSON", kStored, answer(401, "denied"), true},
      {"status outside the protocol", kStored, answer(404, "{}"), true},
      {"an answer that is no JSON", kStored, answer(200, "{"), true},
      {"an answer without an access token", kStored, answer(200, R"({"refresh_token":"r"})"), true},
      {"the endpoint out of reach", kStored, [](Session& s) { s.endpoint.Push(core::Fail("connection refused")); },
       false},
      {"the answer not stored", kStored,
       [](Session& s) {
         s.Answer(200, R"({"access_token":"access-1","expires_in":60})");
         // The answer is valid, but storing it fails, which says nothing about the tokens.
         s.config->OnTokenUpdated = [](const TokenSet&) -> core::Status { return core::Fail("rename: disk full"); };
       },
       false},
      {"the store's lock failing", kStored,
       [](Session& s) {
         s.config->RefreshExclusively = [](const TokenSet&, const http::CancelFlag&,
                                           const auto&) -> core::Result<TokenSet> {
           return core::Fail("open auth.lock: is a directory");
         };
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    if (c.held) s.context->SetToken(*c.held);
    // One second past kNow, so kStored and noRefresh have both expired and GetToken must refresh
    // or fail.
    s.clock->Set(kNow.Add(seconds(1)));
    c.arrange(s);
    auto result = s.context->GetToken();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(AreUnusable(result.error()), c.unusable) << result.error().message();
  }
}

// From the token answer until the new set is stored (OnTokenUpdated) or
// refused, a stop signal waits; during the request itself it takes effect at
// once, so that a stalled token request can still be stopped.
TEST_F(SessionTest, AStopSignalWaitsFromTheTokenAnswerToItsStore) {
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored" : "refused");
    velquarin::testing::CountedStops stops;
    int deliveredInRequest = -1;
    int deliveredWhenTold = -1;
    config->Client = std::make_shared<http::HttpClient>([&](http::Request&) -> core::Result<http::Response> {
      ::raise(SIGINT);
      // Read right after SIGINT is raised during the request. The expected 1 means the signal took
      // effect at once.
      deliveredInRequest = velquarin::testing::CountedStops::Delivered();
      return velquarin::testing::RecordingTransport::Json(200, R"({"access_token":"access-1","expires_in":60})");
    });
    config->OnTokenUpdated = [&](const TokenSet&) -> core::Status {
      ::raise(SIGTERM);
      // Still 1 after SIGTERM is raised inside the callback: that signal waits until the set is
      // stored or refused.
      deliveredWhenTold = velquarin::testing::CountedStops::Delivered();
      if (!stored) return core::Fail("write auth: disk full");
      return core::Ok();
    };
    context->SetToken(kStored);
    clock->Set(kNow.Add(seconds(1)));
    EXPECT_EQ(context->GetToken().has_value(), stored);
    EXPECT_EQ(deliveredInRequest, 1);
    EXPECT_EQ(deliveredWhenTold, 1) << "delivered before the set was stored";
    // 2 after GetToken returns: the held signal was delivered afterwards, whether or not the set
    // was stored.
    EXPECT_EQ(velquarin::testing::CountedStops::Delivered(), 2);
  }
}

// ---- Bearer transport ------------------------------------------------------

TEST_F(SessionTest, BearerTransportSetsTheAccessToken) {
  context->SetToken(kStored);
  std::vector<http::Request> sent;
  http::Transport bearer = context->RoundTripper([&](http::Request& request) -> core::Result<http::Response> {
    sent.push_back(request);
    return WithStatus(204);
  });
  http::Request request;
  request.url = "https://acct.api.velquarin.example/v1alpha2/connections";
  // Both existing Authorization values must be replaced by the single bearer header.
  request.header.Add("Authorization", "Basic old");
  request.header.Add("Authorization", "Basic older");
  auto response = bearer(request);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status, 204);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header.Values("Authorization"), std::vector<std::string>{"Bearer access-0"});
}

// The refresh a request needs can be cancelled with the request.
TEST_F(SessionTest, BearerTransportRefreshesWithTheRequestsCancelFlag) {
  // An expired set, so the transport must refresh first. The refresh request must carry the
  // outgoing request's cancel flag.
  context->SetToken(kStored);
  clock->Set(kNow.Add(seconds(1)));
  Answer(200, R"({"access_token":"access-1","expires_in":60})");
  std::vector<http::Request> sent;
  http::Transport bearer = context->RoundTripper([&](http::Request& request) -> core::Result<http::Response> {
    sent.push_back(request);
    return WithStatus(204);
  });
  const auto flag = std::make_shared<std::atomic<bool>>(false);
  http::Request request;
  request.url = "https://acct.api.velquarin.example/v1alpha2/connections";
  request.cancel = flag;
  ASSERT_TRUE(bearer(request).has_value());
  const auto refreshes = endpoint.Requests();
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].cancel, flag);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header.Get("Authorization"), "Bearer access-1");
}

// With no tokens the request fails with the token error, prefixed with `Get "URL":`, and the inner
// transport is never called.
TEST_F(SessionTest, BearerTransportSendsNothingWithoutAToken) {
  int sent = 0;
  http::HttpClient client(context->RoundTripper([&](http::Request&) -> core::Result<http::Response> {
    ++sent;
    return WithStatus(200);
  }));
  http::Request request;
  request.url = "https://acct.api.velquarin.example/v1alpha2/connections?page_size=1";
  auto response = client.Do(request);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().message(),
            "Get \"https://acct.api.velquarin.example/v1alpha2/connections?page_size=1\": "
            "no refresh token available and token expired");
  EXPECT_EQ(sent, 0);
}

// A request that carries the token is redirected within its origin only.
TEST_F(SessionTest, BearerTokenStaysOnTheOriginalHost) {
  struct Case {
    std::string location;
    bool followed;
  };
  // Only the same scheme, host and port is followed. Another host, plain http and another port are
  // all refused.
  const std::vector<Case> cases = {
      {"https://acct.api.velquarin.example/v1alpha2/moved", true},
      {"https://elsewhere.example/landing", false},
      {"http://acct.api.velquarin.example/v1alpha2/moved", false},  // would go in clear
      {"//acct.api.velquarin.example:8443/v1alpha2/moved", false},
  };
  context->SetToken(kStored);
  for (const auto& c : cases) {
    std::vector<http::Request> sent;
    http::HttpClient client(context->RoundTripper([&](http::Request& request) -> core::Result<http::Response> {
      sent.push_back(request);
      // The first call answers 302 with the case's Location; any later call answers 200.
      http::Response response = WithStatus(sent.size() == 1 ? 302 : 200);
      if (sent.size() == 1) response.header.Set("Location", c.location);
      return response;
    }));
    http::Request request;
    request.url = "https://acct.api.velquarin.example/v1alpha2/connections";
    const auto response = client.Do(request);
    EXPECT_EQ(response.has_value(), c.followed) << c.location;
    ASSERT_EQ(sent.size(), c.followed ? 2u : 1u) << c.location;
    // Whether the redirect is followed or not, the last request sent carries the bearer token. A
    // refused redirect is never sent.
    EXPECT_EQ(sent.back().header.Get("Authorization"), "Bearer access-0");
    if (!c.followed) {
      EXPECT_NE(response.error().message().find(": not following the redirect to \"http"), std::string::npos)
          << response.error().message();
      // The redirect error names no token.
      EXPECT_EQ(response.error().message().find("access-0"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace velquarin::service::auth::testing
