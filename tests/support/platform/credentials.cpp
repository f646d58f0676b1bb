/*
 * AccessTokens keeps a mutex-guarded set of accepted tokens. DataPlaneGrants numbers each grant
 * and stores it by token. Authorize later finds the bearer token, matches purpose and resource,
 * and returns the stored request text. Check adds the comparison of the call's body with that
 * text.
 */
#include "support/platform/credentials.hpp"

namespace velquarin::testing {

void AccessTokens::Allow(const std::string& token) {
  std::lock_guard lock(mutex_);
  tokens_.insert(token);
}

void AccessTokens::Revoke(const std::string& token) {
  std::lock_guard lock(mutex_);
  tokens_.erase(token);
}

bool AccessTokens::Accepts(const std::string& token) const {
  std::lock_guard lock(mutex_);
  return tokens_.contains(token);
}

Json DataPlaneGrants::Issue(const std::string& purpose, const std::string& resource_id, const Json& details) {
  std::lock_guard lock(mutex_);
  // The counter numbers both the request's "grant" key and the token, so each grant gets its own
  // token.
  ++issued_;
  Json request;
  request["purpose"] = purpose;
  request["resource_id"] = resource_id;
  request["grant"] = issued_;
  // Details are applied last and so can replace purpose, resource_id or grant.
  for (const auto& [key, value] : details.items()) request[key] = value;
  Grant grant{purpose, resource_id, request.dump()};
  const std::string token = Numbered("dp-token-", issued_);
  Json answer;
  answer["data_plane_request"] = grant.request;
  answer["token"] = token;
  grants_.emplace(token, std::move(grant));
  return answer;
}

std::optional<Reply> DataPlaneGrants::Check(const Call& call, const std::string& purpose,
                                            const std::string& resource_id, const core::Time& now, Body body) const {
  auto authorized = Authorize(call, purpose, resource_id, now);
  if (auto* refusal = std::get_if<Reply>(&authorized)) return *refusal;
  // With Body::kNone the body must be empty.
  const std::string expected = body == Body::kRequestText ? std::get<std::string>(authorized) : std::string();
  if (call.request.body != expected) return ErrorReply(400, "request does not match its token", now);
  return std::nullopt;
}

std::variant<std::string, Reply> DataPlaneGrants::Authorize(const Call& call, const std::string& purpose,
                                                            const std::string& resource_id,
                                                            const core::Time& now) const {
  const auto token = BearerToken(call.request.header);
  std::lock_guard lock(mutex_);
  const auto it = token ? grants_.find(*token) : grants_.end();
  // A missing or unknown token gets 401; a known one for another purpose or resource gets 403.
  if (it == grants_.end()) return UnauthorizedReply(now);
  const Grant& grant = it->second;
  if (grant.purpose != purpose || grant.resource_id != resource_id) {
    return ErrorReply(403, "token does not grant " + purpose + " of " + resource_id, now);
  }
  return grant.request;
}

}  // namespace velquarin::testing
