#pragma once
// The settings of an OAuth session: environments, clock, random source and the
// HTTP client that talks to the authorization server.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/time.hpp"
#include "sdk/http/transport.hpp"
#include "sdk/service/auth/code_verifier.hpp"
#include "sdk/service/auth/token_set.hpp"

namespace velquarin::service::auth {

// The endpoints of one environment.
struct AuthConfig {
  std::string AuthUrl;
  std::string TokenUrl;
  std::string Audience;
};

// Lower-case environment name ("dev", "prod") to its endpoints.
extern const std::map<std::string, AuthConfig> authConfigMap;

// The row of an environment name, compared without regard to case; any name
// the table lacks, the empty one included, selects "prod".
const AuthConfig& EnvironmentConfig(std::string_view velquarin_env);

class Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual core::Time Now() const = 0;
};

class wallClock final : public Clock {
 public:
  [[nodiscard]] core::Time Now() const override { return core::Time::Now(); }
};

// The process clock.
inline const std::shared_ptr<const Clock> WallClock = std::make_shared<const wallClock>();

// Told of every new token set before it is stored; an error keeps it from being stored.
using OnTokenUpdated = std::function<core::Status(TokenSet)>;

// Refreshes `held` so that no other process that keeps the same tokens
// refreshes them at the same time: either runs `refresh` (the token request,
// OnTokenUpdated included) or returns, without a request, the set another
// process has stored since `held` was read. `cancel` is the request's: a wait
// for the other process ends with http::ErrCanceled once it is set.
using ExclusiveRefresh = std::function<core::Result<TokenSet>(const TokenSet& held, const http::CancelFlag& cancel,
                                                              const std::function<core::Result<TokenSet>()>& refresh)>;

// Runs a code exchange (the token request, OnTokenUpdated included) so that no
// other process stores tokens at the same time, once its answer is known to
// be storable; an error sends nothing.
using ExclusiveExchange =
    std::function<core::Result<TokenSet>(const std::function<core::Result<TokenSet>()>& exchange)>;

struct Config {
  // Sends the token requests: a plain client, never one wrapped by the session.
  std::shared_ptr<http::HttpClient> Client = std::make_shared<http::HttpClient>();
  Int63Source RandSource = NewSecureRandSource();
  std::string ClientId;
  std::string RedirectUrl;
  std::string OrganizationId;       // sent only when non-empty
  std::vector<std::string> Scopes;  // requested after the core scopes
  std::shared_ptr<const auth::Clock> Clock = WallClock;
  auth::OnTokenUpdated OnTokenUpdated;          // optional
  auth::ExclusiveRefresh RefreshExclusively;    // optional: in this process alone without it
  auth::ExclusiveExchange ExchangeExclusively;  // optional: in this process alone without it
  std::string VelquarinEnv;
};

}  // namespace velquarin::service::auth
