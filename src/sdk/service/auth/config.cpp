/*
 * Builds the endpoint row of each known environment from its host names and finds a row by
 * environment name, folding ASCII upper case so that "DEV" selects "dev".
 */
#include "sdk/service/auth/config.hpp"

#include <fmt/format.h>

#include "sdk/hosts.hpp"

namespace velquarin::service::auth {
namespace {

// Both URLs are on the authorization host; the audience is the API host with a trailing slash.
AuthConfig Environment(std::string_view auth_host, std::string_view api_host) {
  return AuthConfig{
      .AuthUrl = fmt::format("https://{}/authorize", auth_host),
      .TokenUrl = fmt::format("https://{}/oauth/token", auth_host),
      .Audience = fmt::format("https://{}/", api_host),
  };
}

}  // namespace

const std::map<std::string, AuthConfig> authConfigMap = {
    {"dev", Environment(hosts::kDevAuthHost, hosts::kDevControlPlaneApiHost)},
    {"prod", Environment(hosts::kProdAuthHost, hosts::kProdControlPlaneApiHost)},
};

const AuthConfig& EnvironmentConfig(std::string_view velquarin_env) {
  std::string key(velquarin_env);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto row = authConfigMap.find(key);
  return row != authConfigMap.end() ? row->second : authConfigMap.at("prod");
}

}  // namespace velquarin::service::auth
