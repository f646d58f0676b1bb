#pragma once
// The OAuth 2.0 session of one profile: the authorization-code flow with PKCE,
// the current token set with its refresh, and the bearer-token transport.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/codec/record.hpp"
#include "core/error.hpp"
#include "sdk/http/transport.hpp"
#include "sdk/service/auth/callback.hpp"
#include "sdk/service/auth/code_verifier.hpp"
#include "sdk/service/auth/config.hpp"
#include "sdk/service/auth/token_set.hpp"

namespace velquarin::service::auth {

// Always requested, before the configured scopes.
inline const std::vector<std::string> coreScopes = {"openid", "profile", "offline_access"};

// The JSON body of a successful token response.
struct tokenResponse {
  std::string AccessToken;
  std::string RefreshToken;
  std::string IdToken;
  std::string TokenType;
  std::int64_t ExpiresIn = 0;

  static constexpr auto Codec() {
    return codec::Record(
        "auth.tokenResponse", codec::Field("access_token", &tokenResponse::AccessToken),
        codec::Field("refresh_token", &tokenResponse::RefreshToken), codec::Field("id_token", &tokenResponse::IdToken),
        codec::Field("token_type", &tokenResponse::TokenType), codec::Field("expires_in", &tokenResponse::ExpiresIn));
  }
};

// The JSON body of a token endpoint error. Token requests fail with a
// core::Error whose cause is this record: error.As<ErrorResponse>().
struct ErrorResponse {
  std::string ErrorType;
  std::string ErrorDescription;

  // "error: description".
  [[nodiscard]] std::string Error() const;

  static constexpr auto Codec() {
    return codec::Record("auth.ErrorResponse", codec::Field("error", &ErrorResponse::ErrorType),
                         codec::Field("error_description", &ErrorResponse::ErrorDescription));
  }
};

// The cause of a failure that leaves the tokens unusable: there is none to
// refresh them with, the stored ones no request can carry, or the token
// endpoint refused them or answered with nothing usable (a refusal it
// explained has its ErrorResponse as the cause instead). A token endpoint out
// of reach, or an answer that could not be stored, says nothing about them.
struct UnusableTokens {};

// Whether a failure of GetToken or ExchangeCode is that the tokens are
// unusable: UnusableTokens or an ErrorResponse is its cause.
bool AreUnusable(const core::Error& error);

class Context : public std::enable_shared_from_this<Context> {
 public:
  // Use NewContext; a context is always held by a shared_ptr.
  explicit Context(std::shared_ptr<auth::Config> config) : Config(std::move(config)) {}

  // Starts a new pending authorization (state and PKCE verifier) and returns
  // its authorization URL.
  core::Result<std::string> AuthUrl();
  // Exchanges the code of the pending authorization for tokens and stores them.
  core::Result<TokenSet> ExchangeCode(std::string_view code, std::string_view state);
  // Stores a copy as the current set; none counts as an empty set.
  void SetToken(const std::optional<TokenSet>& token);
  // A copy of a valid current set, refreshed first when it has expired. A
  // refresh request in flight is aborted once `cancel` is set.
  core::Result<TokenSet> GetToken(const http::CancelFlag& cancel = nullptr);
  // A transport that sends every request through `delegate` with this
  // session's access token as its bearer token.
  http::Transport RoundTripper(http::Transport delegate);

  // Serves GET /callback on `address` ("host:port") until one code has been
  // exchanged or `cancel` ends, and returns at once. The queue gets at most a
  // listening or serving error and an exchange error, and is closed when the
  // server has stopped: closed and empty means the login succeeded or `cancel`
  // ended first.
  std::shared_ptr<ErrorQueue> OpenCallbackChannel(CancelContext cancel, std::string address);

  // Shared with the creator, not copied.
  std::shared_ptr<auth::Config> Config;

 private:
  using Form = std::map<std::string, std::vector<std::string>>;

  // Posts the form to the token endpoint and stores the new set. The caller
  // holds the write lock. On a refresh, `previous` is the set being replaced.
  core::Result<TokenSet> tokenRequest(const Form& form, const TokenSet* previous,
                                      const http::CancelFlag& cancel = nullptr);

  std::shared_ptr<const TokenSet> tokenSet;  // replaced whole, never changed in place
  std::shared_mutex tokenSetLock;
  // Guards RandSource and the pending authorization below.
  std::mutex randLock;
  std::shared_ptr<const CodeVerifier> codeVerifier;
  std::string state;
};

std::shared_ptr<Context> NewContext(std::shared_ptr<Config> config);

// The bearer-token transport. A request redirected to another origin
// (off_origin, sdk/http/redirect.hpp) is sent without the token. A refresh made for a request can be
// cancelled with it.
struct RoundTripper {
  http::Transport Delegate;
  std::shared_ptr<auth::Context> Context;

  core::Result<http::Response> RoundTrip(http::Request& request) const;
  core::Result<http::Response> operator()(http::Request& request) const { return RoundTrip(request); }
};

}  // namespace velquarin::service::auth
