#include "sdk/service/auth/context.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <new>

#include <fmt/format.h>

#include "core/codec/codec.hpp"
#include "core/encoding.hpp"
#include "core/gotext.hpp"
#include "core/stop_signals.hpp"
#include "sdk/answer_limits.hpp"

namespace velquarin::service::auth {
namespace {

constexpr int kStateLength = 32;
// Token lifetimes beyond a century are taken as a century, which keeps the
// expiry a representable time.
constexpr std::int64_t kMaxLifetimeSeconds = 100LL * 365 * 24 * 3600;

core::Result<std::string> generateState(const Int63Source& source, int length) {
  std::string bytes(static_cast<std::size_t>(length), '\0');
  for (char& b : bytes) {
    const auto drawn = source();
    if (!drawn) return std::unexpected(drawn.error());
    b = static_cast<char>(*drawn % 255);
  }
  return core::Base64RawUrlEncode(bytes);
}

bool IsTokenErrorStatus(int status) {
  static constexpr std::array kStatuses = {400, 401, 403, 405, 429, 500, 501, 503};
  return std::ranges::find(kStatuses, status) != kStatuses.end();
}

std::string StatusLine(int status) {
  const std::string_view reason = core::StatusText(status);
  return reason.empty() ? std::to_string(status) : fmt::format("{} {}", status, reason);
}

// A failure that leaves the tokens unusable (UnusableTokens).
std::unexpected<core::Error> Unusable(std::string message) {
  return core::Fail(core::Error::Of(UnusableTokens{}, std::move(message)));
}

template <class... Args>
std::unexpected<core::Error> Unusablef(fmt::format_string<Args...> format, Args&&... args) {
  return Unusable(fmt::format(format, std::forward<Args>(args)...));
}

// A token longer than this is no token a server hands out but a fault or an
// attack: as a header it makes every request fail.
constexpr std::size_t kMaxTokenSize = std::size_t{64} << 10;

// The tokens of an answer or a set, by their keys.
std::array<std::pair<std::string_view, const std::string*>, 3> NamedTokens(const std::string& access,
                                                                           const std::string& refresh,
                                                                           const std::string& id) {
  return {{{"access_token", &access}, {"refresh_token", &refresh}, {"id_token", &id}}};
}

// A token endpoint's answer, decoded within the answer limits; one that is
// not is no answer the tokens can be used by.
template <class T>
core::Result<T> DecodeAnswer(std::string_view body) {
  if (auto exceeded = ExceedsAnswerLimits(body)) return Unusablef("token request failed: response {}", *exceeded);
  core::Result<T> decoded = core::Fail("not decoded");
  try {
    decoded = codec::DecodeJson<T>(body);
  } catch (const std::bad_alloc&) {
    return Unusable("token request failed: out of memory decoding the response");
  }
  if (!decoded) return Unusable(decoded.error().message());
  return decoded;
}

// A set handed in (from the auth file) is held to what a token answer is.
core::Status CheckStoredTokens(const TokenSet& tokens) {
  for (const auto& [key, token] : NamedTokens(tokens.AccessToken, tokens.RefreshToken, tokens.IdToken)) {
    if (token->size() > kMaxTokenSize) {
      return Unusablef("the stored {} is longer than 64 KiB ({} bytes)", key, token->size());
    }
  }
  return core::Ok();
}

core::Error DecodeErrorResponse(std::string_view body) {
  auto decoded = DecodeAnswer<ErrorResponse>(body);
  if (!decoded) return decoded.error();
  std::string message = decoded->Error();
  return core::Error::Of(std::move(*decoded), std::move(message));
}

}  // namespace

bool AreUnusable(const core::Error& error) {
  return error.As<UnusableTokens>() != nullptr || error.As<ErrorResponse>() != nullptr;
}

std::string ErrorResponse::Error() const {
  return fmt::format("{}: {}", core::OutsideText(ErrorType), core::OutsideText(ErrorDescription));
}

std::shared_ptr<Context> NewContext(std::shared_ptr<Config> config) {
  return std::make_shared<Context>(std::move(config));
}

core::Result<std::string> Context::AuthUrl() {
  std::string new_state;
  std::shared_ptr<const CodeVerifier> verifier;
  std::string challenge;
  {
    std::lock_guard lock(randLock);
    auto drawnState = generateState(Config->RandSource, kStateLength);
    if (!drawnState) return std::unexpected(drawnState.error());
    new_state = std::move(*drawnState);
    auto drawnVerifier = CreateCodeVerifierWithLength(codeVerifierLength, Config->RandSource);
    if (!drawnVerifier) return std::unexpected(drawnVerifier.error());
    verifier = std::make_shared<const CodeVerifier>(std::move(*drawnVerifier));
    auto computed = verifier->CodeChallengeS256();
    if (!computed) return std::unexpected(computed.error());
    challenge = std::move(*computed);
    state = new_state;
    codeVerifier = verifier;
  }

  std::vector<std::string> scopes = coreScopes;
  scopes.insert(scopes.end(), Config->Scopes.begin(), Config->Scopes.end());
  Form query = {
      {"response_type", {"code"}},
      {"client_id", {Config->ClientId}},
      {"audience", {EnvironmentConfig(Config->VelquarinEnv).Audience}},
      {"state", {new_state}},
      {"code_challenge", {challenge}},
      {"code_challenge_method", {"S256"}},
      {"redirect_uri", {Config->RedirectUrl}},
      {"scope", {fmt::format("{}", fmt::join(scopes, " "))}},
  };
  if (!Config->OrganizationId.empty()) query["organization"] = {Config->OrganizationId};
  return EnvironmentConfig(Config->VelquarinEnv).AuthUrl + "?" + core::FormEncode(query);
}

core::Result<TokenSet> Context::ExchangeCode(std::string_view code, std::string_view given_state) {
  std::string pending_state;
  std::shared_ptr<const CodeVerifier> verifier;
  {
    std::lock_guard lock(randLock);
    pending_state = state;
    verifier = codeVerifier;
  }
  if (pending_state.empty() || pending_state != given_state) {
    return core::Fail("request state invalid or response state does not match request state");
  }
  if (!verifier) return core::Fail("no code verifier present - call AuthUrl first");

  const Form form = {
      {"grant_type", {"authorization_code"}}, {"client_id", {Config->ClientId}},       {"code", {std::string(code)}},
      {"code_verifier", {verifier->Value}},   {"redirect_uri", {Config->RedirectUrl}},
  };
  std::unique_lock lock(tokenSetLock);
  const auto exchange = [&] { return tokenRequest(form, nullptr); };
  if (!Config->ExchangeExclusively) return exchange();
  return Config->ExchangeExclusively(exchange);
}

void Context::SetToken(const std::optional<TokenSet>& token) {
  auto copy = std::make_shared<const TokenSet>(token.value_or(TokenSet{}));
  std::unique_lock lock(tokenSetLock);
  tokenSet = std::move(copy);
}

core::Result<TokenSet> Context::GetToken(const http::CancelFlag& cancel) {
  static const TokenSet kNoTokens;
  // A set is replaced whole and never changed in place: one that is held
  // reads the same without the lock, and is copied only to be handed out.
  std::shared_ptr<const TokenSet> held;
  {
    std::shared_lock lock(tokenSetLock);
    held = tokenSet;
  }
  const TokenSet& current = held ? *held : kNoTokens;
  if (auto checked = CheckStoredTokens(current); !checked) return std::unexpected(checked.error());
  if (current.IsValid(Config->Clock->Now())) return current;
  if (current.RefreshToken.empty()) return Unusable("no refresh token available and token expired");

  std::unique_lock lock(tokenSetLock);
  const std::shared_ptr<const TokenSet> latest_held = tokenSet;  // alive while the refresh replaces it
  const TokenSet& latest = latest_held ? *latest_held : kNoTokens;
  // Another caller refreshed while this one waited: its refresh token is spent.
  if (latest.RefreshToken != current.RefreshToken) return latest;
  const Form form = {
      {"grant_type", {"refresh_token"}},
      {"client_id", {Config->ClientId}},
      {"refresh_token", {current.RefreshToken}},
  };
  const auto refresh = [&] { return tokenRequest(form, &latest, cancel); };
  if (!Config->RefreshExclusively) return refresh();
  auto fresh = Config->RefreshExclusively(latest, cancel, refresh);
  if (!fresh) return fresh;
  // Another process's set comes from its store: held to the same limits.
  if (auto checked = CheckStoredTokens(*fresh); !checked) return std::unexpected(checked.error());
  tokenSet = std::make_shared<const TokenSet>(*fresh);
  return fresh;
}

http::Transport Context::RoundTripper(http::Transport delegate) {
  return auth::RoundTripper{std::move(delegate), shared_from_this()};
}

core::Result<TokenSet> Context::tokenRequest(const Form& form, const TokenSet* previous,
                                             const http::CancelFlag& cancel) {
  http::Request request;
  request.cancel = cancel;
  request.method = "POST";
  request.url = EnvironmentConfig(Config->VelquarinEnv).TokenUrl;
  request.header.Set("Content-Type", "application/x-www-form-urlencoded");
  request.body = core::FormEncode(form);
  auto response = Config->Client->Do(std::move(request));
  if (!response) return std::unexpected(response.error());
  // The server may have spent the refresh token for this answer: a stop
  // waits until the new set is stored (OnTokenUpdated) or refused.
  const core::StopSignalHold hold;

  if (IsTokenErrorStatus(response->status)) return std::unexpected(DecodeErrorResponse(response->body));
  if (response->status != 200) {
    return Unusablef("token request failed: unsupported api response {}", StatusLine(response->status));
  }
  auto answer = DecodeAnswer<tokenResponse>(response->body);
  if (!answer) return std::unexpected(answer.error());
  // Stored, an empty token would only be refused by the next request, as if
  // the user were not logged in.
  if (answer->AccessToken.empty()) return Unusable("token request failed: response holds no access_token");
  // A token goes into a header of every later request and into the auth file:
  // one that could split a request, or that no request could carry, is never
  // used or stored.
  for (const auto& [key, token] : NamedTokens(answer->AccessToken, answer->RefreshToken, answer->IdToken)) {
    if (token->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return Unusablef("token request failed: {} holds a line break or NUL character", key);
    }
    if (token->size() > kMaxTokenSize) {
      return Unusablef("token request failed: {} is longer than 64 KiB ({} bytes)", key, token->size());
    }
  }

  const std::int64_t lifetime = std::clamp(answer->ExpiresIn, -kMaxLifetimeSeconds, kMaxLifetimeSeconds);
  TokenSet next{
      .AccessToken = std::move(answer->AccessToken),
      .RefreshToken = std::move(answer->RefreshToken),
      .IdToken = std::move(answer->IdToken),
      .Expiry = Config->Clock->Now().Add(std::chrono::seconds(lifetime)),
  };
  // A refresh answer may leave out the refresh and id tokens: the old ones stay good.
  if (previous != nullptr) {
    if (next.RefreshToken.empty()) next.RefreshToken = previous->RefreshToken;
    if (next.IdToken.empty()) next.IdToken = previous->IdToken;
  }
  if (Config->OnTokenUpdated) {
    if (auto told = Config->OnTokenUpdated(next); !told) return std::unexpected(told.error());
  }
  tokenSet = std::make_shared<const TokenSet>(next);
  return next;
}

core::Result<http::Response> RoundTripper::RoundTrip(http::Request& request) const {
  if (!request.off_origin) {
    auto token = Context->GetToken(request.cancel);
    if (!token) return std::unexpected(token.error());
    request.header.Set("Authorization", "Bearer " + token->AccessToken);
  }
  return Delegate(request);
}

}  // namespace velquarin::service::auth
