/*
 * Builds the API clients for the session profile. NewControlPlaneClient loads the auth file into a
 * record, makes sure it has an entry for the session profile, and wraps it in an auth context
 * whose hooks store new tokens in the file they came from; that context becomes a client option.
 * NewDataPlaneClient takes its URL from the profile, or else asks the control-plane client for the
 * account's data-plane host. Both go through newClient, which adds the server override, the HTTP
 * client, the User-Agent header and a deprecation-warning interceptor.
 */
#include "appconfig/clients.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

#include <atomic>
#include <cctype>

#include "appconfig/auth.hpp"
#include "core/error.hpp"
#include "diag/diag.hpp"
#include "sdk/hosts.hpp"
#include "sdk/service/v1alpha2/account/account.hpp"
#include "util/terminal.hpp"

namespace velquarin::appconfig {
namespace {

std::string WebAppRedirect(std::string_view host) { return fmt::format("https://{}/callback/cli/auth", host); }

// A new HTTP client of default settings, over the configuration's transport.
HttpClientPtr DefaultHttpClient(const Config& config) {
  // With no transport factory set, a default-constructed transport is used.
  return std::make_shared<http::HttpClient>(config.NewTransport ? config.NewTransport() : http::Transport());
}

core::Result<ClientPtr> newClient(Config& config, HttpClientPtr httpClient, const std::string& baseUrl,
                                  std::vector<velquarin::ConfigOption> extra) {
  auto profile = config.GetSessionProfile();
  if (!profile) return core::Fail(profile.error());
  // Required because DeprecationInterceptor keeps a reference to *config.Err, so that stream must
  // outlive the client.
  if (config.Err == nullptr) return core::Fail("the configuration has no error writer for the clients");
  std::vector<velquarin::ConfigOption> options;
  // An empty base URL adds no override option.
  if (!baseUrl.empty()) options.push_back(WithServerOverride(baseUrl));
  // A caller's HTTP client is used as given; otherwise a new one is built from the configuration's
  // transport.
  options.push_back(WithHttpClient(httpClient ? std::move(httpClient) : DefaultHttpClient(config)));
  options.push_back(AddRequestInterceptor([agent = UserAgent()](http::Request& request) {
    request.header.Set("User-Agent", agent);
    return core::Ok();
  }));
  options.push_back(AddResponseInterceptor(DeprecationInterceptor(*config.Err)));
  // Extra options, such as the control plane's auth context, go after the standard ones.
  for (auto& option : extra) options.push_back(std::move(option));
  return NewClient((*profile)->Account, options);
}

// The auth file is read, and written after a refresh, through the file system
// and under the home directory the configuration was read with.
core::Result<velquarin::ConfigOption> getAuthOption(Config& config, const std::string& baseUrl) {
  if (!config.Fs) return core::Fail("the configuration has no file system for the auth file");
  // With allow_missing, a run with no auth file gets a record with no tokens and an empty FilePath
  // instead of failing.
  auto record = NewAuth({WithAuthFileSupport(config.Fs, config.Home, /*allow_missing=*/true)});
  if (!record) return core::Fail(record.error());
  const std::string profileName = config.GetSessionProfileName();
  // This is a reference into the record's map. It creates the entry for a profile the file lacks,
  // and a null token set is replaced by an empty one so the context starts from an object.
  TokenSetPtr& stored = (*record)->Tokens[profileName];
  if (!stored) stored = std::make_shared<service::auth::TokenSet>();
  auto profile = config.GetSessionProfile();
  if (!profile) return core::Fail(profile.error());
  // The place passed on carries the file system, home, the path read from, the profile name and
  // the error writer, so new token sets go back to that file.
  auto context = NewStoredAuthContext((*profile)->Account, service::auth::WallClock, DefaultHttpClient(config),
                                      MustNewRandSource(), baseUrl,
                                      {config.Fs, config.Home, (*record)->FilePath, profileName, config.Err}, stored);
  if (!context) return core::Fail(context.error());
  return WithAuthContext(*context);
}

core::Result<std::string> queryDataPlaneUrl(Config& config, const ClientPtr& controlPlane) {
  auto profile = config.GetSessionProfile();
  if (!profile) return core::Fail(profile.error());
  service::v1alpha2::account::Client accounts{controlPlane};
  auto info = accounts.GetAccountInfo((*profile)->Account);
  if (!info) return core::Fail(info.error());
  const std::string& host = info->DataPlaneHostname;
  // Plain HTTP only for the local machine by name, never for a look-alike host.
  static const RE2 kLocalhost(R"(localhost(:[0-9]+)?)");
  const bool local = RE2::FullMatch(host, kLocalhost);
  return (local ? "http://" : "https://") + host;
}

}  // namespace

// Looked up with the lowercased environment name from NewAuthContext.
const std::map<std::string, AuthEnvConfig> envMap = {
    {"dev", {"Pw3XkM7vNq9BtR2hLz6JsF4cDy8GeA5m", WebAppRedirect(hosts::kDevWebAppHost)}},
    {"prod", {"Tn5WqK8xRm2ZbV7cJp4LsH9dGf3YaE6u", WebAppRedirect(hosts::kProdWebAppHost)}},
};

const std::vector<std::string> kScopes = {
    "account:impersonate", "activate:pipeline", "activate:connection", "read:account",
    "read:billing",        "read:connection",   "read:pipeline",       "read:stream",
    "read:table",          "write:account",     "write:billing",       "write:connection",
    "write:pipeline",      "write:stream",      "write:table",         "write:preview",
};

std::string UserAgent() { return fmt::format("velquarin-cli/{}", diag::Tag); }

core::Result<ClientPtr> NewControlPlaneClient(Config& config, HttpClientPtr httpClient) {
  auto profile = config.GetSessionProfile();
  if (!profile) return core::Fail(profile.error());
  const std::string baseUrl = (*profile)->BaseUrl;
  auto auth = getAuthOption(config, baseUrl);
  if (!auth) return core::Fail(auth.error());
  return newClient(config, std::move(httpClient), baseUrl, {*auth});
}

core::Result<ClientPtr> NewDataPlaneClient(Config& config, HttpClientPtr httpClient, const ClientPtr& controlPlane) {
  auto profile = config.GetSessionProfile();
  if (!profile) return core::Fail(profile.error());
  std::string url = (*profile)->DataPlaneBaseUrl;
  if (url.empty()) {
    // The lookup needs the control-plane client; a null one is an error only when the profile sets
    // no data-plane URL.
    if (!controlPlane) return core::Fail("no control-plane client to look up the data plane with");
    auto queried = queryDataPlaneUrl(config, controlPlane);
    if (!queried) return core::Fail(queried.error());
    url = std::move(*queried);
  }
  // Only the control-plane client gets the auth context option.
  return newClient(config, std::move(httpClient), url, {});
}

core::Result<std::shared_ptr<service::auth::Context>> NewAuthContext(
    const std::string& account, std::shared_ptr<const service::auth::Clock> clock, HttpClientPtr httpClient,
    service::auth::Int63Source randSource, service::auth::OnTokenUpdated onTokenUpdated, const std::string& baseUrl) {
  std::string domain;
  // Each dot in the service domain is escaped so that it matches only a literal dot.
  for (char c : hosts::kServiceDomain) domain += c == '.' ? std::string(R"(\.)") : std::string(1, c);
  // The account name is quoted so that it can only ever match itself.
  const std::string pattern =
      fmt::format(R"(^https://{}\.api\.(([\w-]+)\.){{0,1}}{})", RE2::QuoteMeta(account), domain);
  // Quiet stops RE2 from logging a bad pattern; the error is returned instead.
  const RE2 re(pattern, RE2::Quiet);
  if (!re.ok()) return core::Failf("error parsing regexp: {}", re.error());
  std::string env;
  std::string group1, group2;
  if (RE2::PartialMatch(baseUrl, re, &group1, &group2) && !group2.empty()) {
    env = group2;
  } else {
    // Without an environment label, a URL ending in "localhost:8080" is dev and any other is prod.
    env = baseUrl.ends_with("localhost:8080") ? "dev" : "prod";
  }
  std::string lower = env;
  // Lowercased only for the table lookup; VelquarinEnv keeps the original case.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  AuthEnvConfig settings;
  // An environment not in envMap leaves the client id and redirect URL empty instead of failing.
  if (const auto it = envMap.find(lower); it != envMap.end()) settings = it->second;

  auto config = std::make_shared<service::auth::Config>();
  config->Client = std::move(httpClient);
  config->RandSource = std::move(randSource);
  config->ClientId = settings.clientId;
  config->RedirectUrl = settings.redirectUrl;
  config->Scopes = kScopes;
  config->Clock = std::move(clock);
  config->OnTokenUpdated = std::move(onTokenUpdated);
  config->VelquarinEnv = env;
  return service::auth::NewContext(std::move(config));
}

core::Result<std::shared_ptr<service::auth::Context>> NewStoredAuthContext(
    const std::string& account, std::shared_ptr<const service::auth::Clock> clock, HttpClientPtr httpClient,
    service::auth::Int63Source randSource, const std::string& baseUrl, StoredTokensPlace place, TokenSetPtr stored) {
  // Built before clock is moved into NewAuthContext on the next line, which would leave it empty.
  auto hooks = HooksForStoredTokens(std::move(place), stored, clock);
  auto context = NewAuthContext(account, std::move(clock), std::move(httpClient), std::move(randSource),
                                std::move(hooks.onTokenUpdated), baseUrl);
  // On failure the hooks are dropped and no token is set.
  if (!context) return context;
  (*context)->Config->RefreshExclusively = std::move(hooks.refreshExclusively);
  (*context)->Config->ExchangeExclusively = std::move(hooks.exchangeExclusively);
  (*context)->SetToken(*stored);
  return context;
}

service::auth::Int63Source MustNewRandSource() { return service::auth::NewSecureRandSource(); }

ResponseInterceptor DeprecationInterceptor(std::ostream& out) {
  // Shared by every copy of the interceptor, so the check runs once per interceptor, not once per
  // copy.
  auto seen = std::make_shared<std::atomic<bool>>(false);
  return [&out, seen](const http::Response& response) -> core::Status {
    // exchange sets the flag and returns its old value, so only the first response is examined,
    // whether or not it carries a warning.
    if (seen->exchange(true)) return core::Ok();
    const std::string warning = response.header.Get("Deprecation-Warning");
    if (warning.empty()) return core::Ok();
    // The header comes from the server, so control characters are escaped before it is written.
    out << util::EscapeControls(core::OutsideText(warning)) << '\n';
    out.flush();
    // A failed write becomes the interceptor's error for this response.
    if (!out) return core::Fail("write deprecation warning: output error");
    return core::Ok();
  };
}

}  // namespace velquarin::appconfig
