/*
 * Runs a fake OAuth server with PKCE codes and refresh tokens. Authorize checks its query, stores
 * a one-time code with the client, redirect and challenge, and redirects back with the code and
 * state. Token redeems a code or a refresh token and issues a numbered access token registered
 * with AccessTokens. Depending on RefreshTokenPolicy it then rotates, keeps or omits refresh
 * tokens. Sessions group the tokens of one login, so detected reuse of a spent rotated token
 * revokes them together. mutex_ guards all of this state.
 */
#include "support/platform/oauth.hpp"

#include "core/encoding.hpp"
#include "core/gotext.hpp"

namespace velquarin::testing {
namespace {

// Accepts only letters, digits and "-", ".", "_", "~". An empty text passes.
bool IsUnreservedText(const std::string& text) {
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// access_ is a reference, so the AccessTokens must outlive this server.
OAuthServer::OAuthServer(AccessTokens& access) : access_(access) {}

void OAuthServer::Register(Router& router) {
  router.Add("POST", kPath, Credential::kNone, [this](const Call& call) { return Token(call); });
  router.Add("GET", kAuthorizePath, Credential::kNone, [this](const Call& call) { return Authorize(call); });
}

void OAuthServer::Configure(const OAuthSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
}

void OAuthServer::AllowRefreshToken(const std::string& token) {
  std::lock_guard lock(mutex_);
  refresh_tokens_.insert(token);
  // Each refresh token allowed here starts its own new session.
  session_of_[token] = ++sessions_;
}

// Takes no lock of its own and is called from Token with mutex_ held. It revokes the session's
// access tokens and drops its live refresh tokens, but leaves them in spent_.
void OAuthServer::RevokeSession(std::uint64_t session) {
  for (const std::string& token : issued_in_[session]) access_.Revoke(token);
  for (const auto& [token, of] : session_of_) {
    if (of == session) refresh_tokens_.erase(token);
  }
}

bool OAuthServer::AcceptsRefreshToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  return refresh_tokens_.contains(token);
}

Reply OAuthServer::Refusal(int status, const std::string& error, const std::string& description) const {
  Json body;
  body["error"] = error;
  body["error_description"] = description;
  return JsonReply(status, body);
}

Reply OAuthServer::Authorize(const Call& call) {
  const auto value = [&](const char* key) { return QueryValue(call.query, key).value_or(""); };
  const std::string redirect_uri = value("redirect_uri");
  if (redirect_uri.empty()) return Refusal(400, "invalid_request", "missing redirect_uri");
  if (value("client_id").empty()) return Refusal(400, "invalid_request", "missing client_id");
  if (value("response_type") != "code") return Refusal(400, "unsupported_response_type", "only code is supported");
  if (value("code_challenge_method") != "S256")
    return Refusal(400, "invalid_request", "code_challenge_method must be S256");
  const std::string challenge = value("code_challenge");
  // 43 characters is the unpadded Base64URL length of a 32-byte SHA-256 digest.
  if (challenge.size() != 43 || !IsUnreservedText(challenge)) {
    return Refusal(400, "invalid_request", "code_challenge must be 43 characters of URL-safe Base64");
  }
  if (value("state").empty()) return Refusal(400, "invalid_request", "missing state");

  std::lock_guard lock(mutex_);
  // The counter is raised under the lock, so each code is distinct.
  const std::string code = Numbered("auth-code-", ++codes_issued_);
  codes_[code] = Grant{value("client_id"), redirect_uri, challenge};
  Reply reply = EmptyReply(302);
  // Appends to an existing query when there is one. A redirect_uri holding "?x=1" gets
  // "&code=…&state=…".
  const char separator = redirect_uri.find('?') == std::string::npos ? '?' : '&';
  reply.headers.emplace_back("Location", redirect_uri + separator + "code=" + core::QueryEscape(code) +
                                             "&state=" + core::QueryEscape(value("state")));
  return reply;
}

// Runs with mutex_ held and returns nullopt when the code is accepted.
std::optional<Reply> OAuthServer::RedeemCode(const Query& form) {
  const auto value = [&](const char* key) { return QueryValue(form, key).value_or(""); };
  const std::string code = value("code");
  if (code.empty()) return Refusal(400, "invalid_request", "missing code");
  const auto found = codes_.find(code);
  if (found == codes_.end()) return Refusal(400, "invalid_grant", "unknown, used or expired authorization code");
  const Grant grant = found->second;
  // The code is erased before the remaining checks, so a request that fails them still uses it up.
  codes_.erase(found);
  if (value("client_id") != grant.client_id) return Refusal(400, "invalid_grant", "client_id does not match the code");
  if (value("redirect_uri") != grant.redirect_uri) {
    return Refusal(400, "invalid_grant", "redirect_uri does not match the code");
  }
  const std::string verifier = value("code_verifier");
  if (verifier.size() < 43 || verifier.size() > 128 || !IsUnreservedText(verifier)) {
    return Refusal(400, "invalid_request", "code_verifier must be 43 to 128 unreserved characters");
  }
  // A failed hash gives "", which cannot match a 43-character challenge.
  if (core::Base64RawUrlEncode(core::Sha256(verifier).value_or("")) != grant.code_challenge) {
    return Refusal(400, "invalid_grant", "code_verifier does not match the code_challenge");
  }
  return std::nullopt;
}

Reply OAuthServer::Token(const Call& call) {
  // The form travels in the body, encoded like a query.
  const Query form = ParseQuery(call.request.body);
  const std::string grant_type = QueryValue(form, "grant_type").value_or("");
  std::lock_guard lock(mutex_);
  // Any nonzero fail_status refuses every grant type with that status.
  if (settings_.fail_status != 0) {
    return Refusal(settings_.fail_status, "access_denied", "token requests are switched off");
  }
  std::string refresh_token;
  bool issue_refresh = true;
  if (grant_type == "authorization_code") {
    if (auto refused = RedeemCode(form)) return *refused;
  } else if (grant_type == "refresh_token") {
    refresh_token = QueryValue(form, "refresh_token").value_or("");
    if (!refresh_tokens_.contains(refresh_token)) {
      // spent_ is filled only under kRotate, so only rotated tokens can trigger reuse detection.
      if (settings_.detect_reuse && spent_.contains(refresh_token)) {
        RevokeSession(session_of_[refresh_token]);
        return Refusal(400, "invalid_grant", "refresh token reused: the session is revoked");
      }
      return Refusal(400, "invalid_grant", "unknown or expired refresh token");
    }
    // Under kRotate the presented token is spent and replaced. Under any other policy it stays
    // valid and no new one is made.
    if (settings_.refresh_policy == RefreshTokenPolicy::kRotate) {
      refresh_tokens_.erase(refresh_token);
      spent_.insert(refresh_token);
    } else {
      issue_refresh = false;
    }
  } else {
    return Refusal(400, "unsupported_grant_type", "grant type \"" + grant_type + "\" is not supported");
  }

  // One counter numbers the access, refresh and id tokens of each answer.
  ++issued_;
  // A code starts a session; a refresh continues the one its token belongs to.
  const auto known = session_of_.find(refresh_token);
  const std::uint64_t session = known != session_of_.end() ? known->second : ++sessions_;
  const std::string access_token = Numbered("access-token-", issued_);
  access_.Allow(access_token);
  issued_in_[session].push_back(access_token);
  if (issue_refresh) {
    refresh_token = Numbered("refresh-token-", issued_);
    refresh_tokens_.insert(refresh_token);
    session_of_[refresh_token] = session;
  }
  // Omission applies only to refreshes under kOmit, and a code exchange under kOmit still returns
  // a refresh token. Under a keeping policy, a refresh answers with the presented token again.
  const bool omit = !issue_refresh && settings_.refresh_policy == RefreshTokenPolicy::kOmit;
  Json body;
  body["access_token"] = access_token;
  if (!omit) {
    body["refresh_token"] = refresh_token;
    body["id_token"] = Numbered("id-token-", issued_);
  }
  body["token_type"] = "Bearer";
  body["expires_in"] = settings_.expires_in;
  return JsonReply(200, body);
}

}  // namespace velquarin::testing
