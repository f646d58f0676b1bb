#include "support/platform/oauth.hpp"

namespace velquarin::testing {

OAuthServer::OAuthServer(AccessTokens& access) : access_(access) {}

void OAuthServer::Register(Router& router) {
  router.Add("POST", kPath, Credential::kNone, [this](const Call& call) { return Token(call); });
}

void OAuthServer::Configure(const OAuthSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
}

void OAuthServer::AllowRefreshToken(const std::string& token) {
  std::lock_guard lock(mutex_);
  refresh_tokens_.insert(token);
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

Reply OAuthServer::Token(const Call& call) {
  // The form travels in the body, encoded like a query.
  const Query form = ParseQuery(call.request.body);
  const std::string grant_type = QueryValue(form, "grant_type").value_or("");
  std::lock_guard lock(mutex_);
  if (settings_.fail_status != 0) {
    return Refusal(settings_.fail_status, "access_denied", "token requests are switched off");
  }
  std::string refresh_token;
  bool issue_refresh = true;
  if (grant_type == "authorization_code") {
    if (QueryValue(form, "code").value_or("").empty()) return Refusal(400, "invalid_request", "missing code");
  } else if (grant_type == "refresh_token") {
    refresh_token = QueryValue(form, "refresh_token").value_or("");
    if (!refresh_tokens_.contains(refresh_token)) {
      return Refusal(400, "invalid_grant", "unknown or expired refresh token");
    }
    if (settings_.refresh_policy == RefreshTokenPolicy::kRotate) {
      refresh_tokens_.erase(refresh_token);
    } else {
      issue_refresh = false;
    }
  } else {
    return Refusal(400, "unsupported_grant_type", "grant type \"" + grant_type + "\" is not supported");
  }

  ++issued_;
  const std::string access_token = Numbered("access-token-", issued_);
  access_.Allow(access_token);
  if (issue_refresh) {
    refresh_token = Numbered("refresh-token-", issued_);
    refresh_tokens_.insert(refresh_token);
  }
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
