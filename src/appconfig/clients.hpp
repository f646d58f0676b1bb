#pragma once
// The API clients of one run: the control plane, with the stored tokens of the
// session profile behind a bearer-token transport, and the data plane, whose
// address comes from the profile or from the account's information.

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/config.hpp"
#include "appconfig/stored_tokens.hpp"
#include "sdk/client.hpp"
#include "sdk/service/auth/code_verifier.hpp"
#include "sdk/service/auth/config.hpp"
#include "sdk/service/auth/context.hpp"

namespace velquarin::appconfig {

using ClientPtr = std::shared_ptr<velquarin::Client>;
using HttpClientPtr = std::shared_ptr<http::HttpClient>;

using ControlPlaneClientFactory = std::function<core::Result<ClientPtr>(Config&, HttpClientPtr)>;
using DataPlaneClientFactory =
    std::function<core::Result<ClientPtr>(Config&, HttpClientPtr, const ClientPtr& controlPlane)>;

struct AuthEnvConfig {
  std::string clientId;
  std::string redirectUrl;
};

extern const std::map<std::string, AuthEnvConfig> envMap;

// Every scope a session of the command line asks for, in order.
extern const std::vector<std::string> kScopes;

// "velquarin-cli/" and the build's version text.
std::string UserAgent();

core::Result<ClientPtr> NewControlPlaneClient(Config& config, HttpClientPtr httpClient = nullptr);
core::Result<ClientPtr> NewDataPlaneClient(Config& config, HttpClientPtr httpClient, const ClientPtr& controlPlane);

// A context without tokens whose environment follows from the control-plane URL.
core::Result<std::shared_ptr<service::auth::Context>> NewAuthContext(
    const std::string& account, std::shared_ptr<const service::auth::Clock> clock, HttpClientPtr httpClient,
    service::auth::Int63Source randSource, service::auth::OnTokenUpdated onTokenUpdated, const std::string& baseUrl);

// NewAuthContext over the tokens kept at `place`: it starts with `stored`,
// refreshes them and exchanges codes one run at a time and stores every new
// set there (HooksForStoredTokens).
core::Result<std::shared_ptr<service::auth::Context>> NewStoredAuthContext(
    const std::string& account, std::shared_ptr<const service::auth::Clock> clock, HttpClientPtr httpClient,
    service::auth::Int63Source randSource, const std::string& baseUrl, StoredTokensPlace place, TokenSetPtr stored);

// Draws from the operating system's secure random source.
service::auth::Int63Source MustNewRandSource();

// Prints the first response's Deprecation-Warning, once per interceptor.
ResponseInterceptor DeprecationInterceptor(std::ostream& out);

}  // namespace velquarin::appconfig
