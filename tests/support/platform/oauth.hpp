#pragma once
// The authorization server: GET /authorize signs the user in at once and
// redirects to the client's redirect URI with a one-time code and the state;
// POST /oauth/token exchanges that code (checking the client, the redirect URI
// and the PKCE verifier against the S256 challenge) or a refresh token for a
// token set. Access tokens it issues are accepted by the control plane at once.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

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
  // With kRotate: a refresh token presented again after it was spent is
  // taken for a stolen one, and the whole session it belongs to ends: every
  // refresh and access token issued along its line stops working.
  bool detect_reuse = false;
};

class OAuthServer {
 public:
  static constexpr const char* kPath = "/oauth/token";
  static constexpr const char* kAuthorizePath = "/authorize";

  explicit OAuthServer(AccessTokens& access);

  void Register(Router& router);

  void Configure(const OAuthSettings& settings);
  void AllowRefreshToken(const std::string& token);
  [[nodiscard]] bool AcceptsRefreshToken(const std::string& token) const;

 private:
  // What an issued code was granted for.
  struct Grant {
    std::string client_id;
    std::string redirect_uri;
    std::string code_challenge;
  };

  Reply Authorize(const Call& call);
  Reply Token(const Call& call);
  // nullopt when the form redeems an issued code; else the refusal. The code
  // is spent either way.
  std::optional<Reply> RedeemCode(const Query& form);
  Reply Refusal(int status, const std::string& error, const std::string& description) const;
  // Ends the session a spent refresh token belonged to.
  void RevokeSession(std::uint64_t session);

  AccessTokens& access_;
  mutable std::mutex mutex_;
  OAuthSettings settings_;
  std::set<std::string> refresh_tokens_;
  // Every refresh token's session (a line of rotations from one token), and
  // the access tokens each session has issued, for detect_reuse.
  std::map<std::string, std::uint64_t> session_of_;
  std::map<std::uint64_t, std::vector<std::string>> issued_in_;
  std::set<std::string> spent_;
  std::uint64_t sessions_ = 0;
  std::map<std::string, Grant> codes_;  // issued and not yet redeemed
  std::uint64_t issued_ = 0;
  std::uint64_t codes_issued_ = 0;
};

}  // namespace velquarin::testing
