#pragma once
// The platform as tests and the demo meet it: one loopback server that serves
// the control plane, the data plane, the account service and the OAuth token
// endpoint from in-memory state, and records every request. Routes set on
// Server() take precedence over the built-in ones.

#include <memory>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "support/fake_platform.hpp"
#include "support/platform/account.hpp"
#include "support/platform/connections.hpp"
#include "support/platform/credentials.hpp"
#include "support/platform/external.hpp"
#include "support/platform/faults.hpp"
#include "support/platform/legacy.hpp"
#include "support/platform/oauth.hpp"
#include "support/platform/pipelines.hpp"
#include "support/platform/previews.hpp"
#include "support/platform/router.hpp"
#include "support/platform/secrets.hpp"
#include "support/platform/streams.hpp"

namespace velquarin::testing {

inline constexpr const char* kFakeAccessToken = "fake-access-token";
inline constexpr const char* kFakeRefreshToken = "fake-refresh-token";

struct PlatformOptions {
  // Control-plane bearer tokens accepted from the start.
  std::vector<std::string> access_tokens = {kFakeAccessToken};
  // Refresh tokens the token endpoint accepts from the start.
  std::vector<std::string> refresh_tokens = {kFakeRefreshToken};
  // An empty data_plane_hostname becomes "localhost:PORT" of this server, the
  // one form that clients reach over plain http.
  AccountInfo account;
  OAuthSettings oauth;
  // Connections and streams to seed, as many of each ("conn-0001" reads
  // "stream-0001", ...).
  int seed = 0;
  // Secrets to seed ("secret-0001", ...).
  int seed_secrets = 0;
  // The platform's clock (create and update times, metrics); the wall clock by default.
  Clock clock;
};

class StatefulPlatform {
 public:
  // Listens on 127.0.0.1 at a free port.
  explicit StatefulPlatform(PlatformOptions options = {});
  // Listens on the given port (0 picks a free one).
  static core::Result<std::unique_ptr<StatefulPlatform>> Listen(int port, PlatformOptions options);
  ~StatefulPlatform();
  StatefulPlatform(const StatefulPlatform&) = delete;
  StatefulPlatform& operator=(const StatefulPlatform&) = delete;

  [[nodiscard]] std::string Url() const { return server_->Url(); }
  [[nodiscard]] int Port() const { return server_->Port(); }
  [[nodiscard]] std::string DataPlaneHostname() const { return accounts_.DataPlaneHostname(); }

  // The underlying server: recorded requests and route overrides.
  FakePlatform& Server() { return *server_; }
  [[nodiscard]] std::vector<RecordedRequest> Requests() const { return server_->Requests(); }

  ConnectionService& Connections() { return connections_; }
  ExternalService& External() { return external_; }
  SecretService& Secrets() { return secrets_; }
  LegacyService& Legacy() { return legacy_; }
  PreviewService& Previews() { return previews_; }
  StreamService& Streams() { return streams_; }
  PipelineService& Pipelines() { return pipelines_; }
  AccessTokens& Access() { return access_; }
  OAuthServer& OAuth() { return oauth_; }
  FaultSwitches& Faults() { return faults_; }

 private:
  StatefulPlatform(PlatformOptions options, std::unique_ptr<FakePlatform> server);

  Clock clock_;
  FaultSwitches faults_;
  AccessTokens access_;
  DataPlaneGrants grants_;
  AccountService accounts_;
  ConnectionService connections_;
  ExternalService external_;
  SecretService secrets_;
  LegacyService legacy_;
  PreviewService previews_;
  StreamService streams_;
  PipelineService pipelines_;
  OAuthServer oauth_;
  Router router_;
  // Last, so that it stops serving before the state above goes away.
  std::unique_ptr<FakePlatform> server_;
};

}  // namespace velquarin::testing
