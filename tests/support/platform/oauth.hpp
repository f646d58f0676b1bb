#pragma once
// The authorization server's token endpoint, POST /oauth/token: exchanges an
// authorization code or a refresh token for a token set. Access tokens it
// issues are accepted by the control plane at once.

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "support/platform/credentials.hpp"
#include "support/platform/router.hpp"

namespace velquarin::testing {

enum class RefreshTokenPolicy {
  kRotate,  // a new refresh token each time; the old one stops working
  kKeep,    // the same refresh token comes back
  kOmit,    // the answer carries no refresh token (nor id token)
};

struct OAuthSettings {
  RefreshTokenPolicy refresh_policy = RefreshTokenPolicy::kRotate;
  int expires_in = 3600;
  // When not 0, every token request fails with this status and an
  // {"error","error_description"} body.
  int fail_status = 0;
};

class OAuthServer {
 public:
  static constexpr const char* kPath = "/oauth/token";

  explicit OAuthServer(AccessTokens& access);

  void Register(Router& router);

  void Configure(const OAuthSettings& settings);
  void AllowRefreshToken(const std::string& token);
  [[nodiscard]] bool AcceptsRefreshToken(const std::string& token) const;

 private:
  Reply Token(const Call& call);
  Reply Refusal(int status, const std::string& error, const std::string& description) const;

  AccessTokens& access_;
  mutable std::mutex mutex_;
  OAuthSettings settings_;
  std::set<std::string> refresh_tokens_;
  std::uint64_t issued_ = 0;
};

}  // namespace velquarin::testing
