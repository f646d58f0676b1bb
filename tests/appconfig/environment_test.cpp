/*
 * Checks that EnvironmentFrom takes every value from the lookup it is given, not from the process
 * environment, and puts each variable into its own field of Environment, including the HTTP
 * settings whose proxy choice depends on the request URL. It also checks that variables which are
 * not set leave empty defaults.
 */
#include "appconfig/environment.hpp"

#include <gtest/gtest.h>

#include "support/environment.hpp"

namespace velquarin::appconfig {
namespace {

using velquarin::testing::LookupIn;

TEST(Environment, EachVariableGoesWhereItIsUsed) {
  const Environment env = EnvironmentFrom(LookupIn({{"HOME", "/home/ada"},
                                                    {"VELQUARIN_API_VERSION", "v1alpha1"},
                                                    {"VELQUARIN_FEATURES", "dp-metrics"},
                                                    {"HTTPS_PROXY", "tls.proxy:8080"},
                                                    {"NO_PROXY", "direct.example"},
                                                    {"SSL_CERT_FILE", "/etc/ca.pem"},
                                                    {"SSL_CERT_DIR", "/etc/certs"},
                                                    {"PATH", "/usr/bin:/bin"}}));
  EXPECT_EQ(env.Home, "/home/ada");
  EXPECT_EQ(env.ApiVersion, "v1alpha1");
  EXPECT_EQ(env.Features, "dp-metrics");
  EXPECT_EQ(env.Http.CaFile, "/etc/ca.pem");
  EXPECT_EQ(env.Http.CaDir, "/etc/certs");
  EXPECT_EQ(env.Http.Proxies.ProxyFor(*http::Url::Parse("https://api.example/")).value().Url, "http://tls.proxy:8080");
  // A host listed in NO_PROXY still gets a result, but its Url is empty, so the request goes out
  // with no proxy.
  EXPECT_EQ(env.Http.Proxies.ProxyFor(*http::Url::Parse("https://direct.example/")).value().Url, "");
  EXPECT_EQ(env.Path, "/usr/bin:/bin");
}

TEST(Environment, UnsetVariablesLeaveTheDefaults) {
  const Environment env = EnvironmentFrom(LookupIn({}));
  EXPECT_EQ(env.Home, "");
  EXPECT_EQ(env.ApiVersion, "");
  // Features is optional, so an unset variable gives nullopt, while every other field here falls
  // back to an empty string.
  EXPECT_EQ(env.Features, std::nullopt);
  EXPECT_EQ(env.Http.CaFile, "");
  EXPECT_EQ(env.Http.CaDir, "");
  EXPECT_EQ(env.Http.Proxies.ProxyFor(*http::Url::Parse("https://api.example/")).value().Url, "");
  EXPECT_EQ(env.Path, "");
  // Set but empty is not unset for the features: the variable names none.
  EXPECT_EQ(EnvironmentFrom(LookupIn({{"VELQUARIN_FEATURES", ""}})).Features, "");
}

}  // namespace
}  // namespace velquarin::appconfig
