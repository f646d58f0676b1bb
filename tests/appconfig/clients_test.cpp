/*
 * Tests the client factories and what they build. These are the control-plane client with its
 * stored bearer token and refresh, the data-plane client with its base URL lookup, the auth
 * context's environment and scopes, and the deprecation-warning interceptor. FactoryFixture builds
 * the configuration as a command does, in a scratch working directory and home. It uses a fake
 * platform reached directly and a TLS proxy toward the fixed authorization host, and lets token
 * requests be scripted. Most refresh tests start from an expired token in the auth file and check
 * what is sent, what is stored back, and the order of lock, refresh and write.
 */
#include "appconfig/clients.hpp"

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "appconfig/auth.hpp"
#include "appconfig/config_test_support.hpp"
#include "appconfig/options.hpp"
#include "core/os_error.hpp"
#include "sdk/hosts.hpp"
#include "sdk/http/url.hpp"
#include "support/fault_fs.hpp"
#include "support/platform/stateful_platform.hpp"
#include "support/platform_tls.hpp"
#include "support/recording_transport.hpp"
#include "support/scratch_dir.hpp"
#include "util/fs/atomic.hpp"
#include "util/fs/os_fs.hpp"

namespace velquarin::appconfig {
namespace {

using testing::ParsedCommand;
using velquarin::testing::kFakeAccessToken;
using velquarin::testing::kFakeRefreshToken;
using velquarin::testing::PlatformOptions;
using velquarin::testing::PlatformTls;
using velquarin::testing::RecordedRequest;
using velquarin::testing::RecordingTransport;
using velquarin::testing::RefreshTokenPolicy;
using velquarin::testing::ScratchDir;
using velquarin::testing::StatefulPlatform;

constexpr const char* kUserAgent = "velquarin-cli/" VELQUARIN_VERSION;
// Expected client ids for the dev and prod environments, compared as opaque strings.
constexpr const char* kDevClientId = "Pw3XkM7vNq9BtR2hLz6JsF4cDy8GeA5m";
constexpr const char* kProdClientId = "Tn5WqK8xRm2ZbV7cJp4LsH9dGf3YaE6u";
constexpr const char* kAccountPath = "/v1alpha2/accounts/acme";

// Profile p of account acme is active and points at the fake platform's URL. Extra lines are
// appended inside p, so they must carry its eight-space indent.
std::string ConfigFile(const StatefulPlatform& platform, const std::string& extra_profile_lines = "") {
  return "version: 1.0.0\n"
         "active-profile: p\n"
         "profiles:\n"
         "    p:\n"
         "        account: acme\n"
         "        base-url: " +
         platform.Url() + "\n" + extra_profile_lines;
}

// A single profile p with all four fields. Its id token is always stored-id, so a refresh answer
// without an id token can be seen to keep it.
std::string AuthFile(const std::string& access, const std::string& refresh, const std::string& expiry) {
  return "version: 1.0.0\n"
         "tokens:\n"
         "    p:\n"
         "        access_token: " +
         access + "\n        refresh_token: " + refresh + "\n        id_token: stored-id\n        expiry: " + expiry +
         "\n";
}

// The expired file's past expiry forces a refresh on the first request with the fake refresh
// token. The valid file's refresh token should never be used.
std::string ExpiredAuthFile() { return AuthFile("stale-access", kFakeRefreshToken, "2001-02-03T04:05:06Z"); }
std::string ValidAuthFile() { return AuthFile(kFakeAccessToken, "unused-refresh", "2099-01-01T00:00:00Z"); }

// One factory test's world: a scratch working directory and home, the fake
// platform the profile points at, reached directly, with its token endpoint
// behind the fixed authorization host over TLS and a proxy, as a user behind
// an inspecting proxy reaches it; and the error writer the clients warn on.
class FactoryFixture {
 public:
  // A failed PlatformTls::Start is recorded rather than thrown, and tls stays null. Transport and
  // Tunnels then fall back to default settings and no tunnels.
  explicit FactoryFixture(PlatformOptions options = {}) : platform(std::move(options)) {
    auto started = PlatformTls::Start(platform.Server(), scratch.root);
    EXPECT_TRUE(started) << started.error().message();
    if (started) tls = std::move(*started);
  }

  // The configuration file in the working directory: one profile "p" of
  // account acme whose base URL is the platform's, with the lines given.
  void WriteConfig(const std::string& extra_profile_lines = "") {
    ScratchDir::Write("config", ConfigFile(platform, extra_profile_lines));
  }

  // The control-plane client a command gets from its command line; null, with
  // the failure reported, when it or the configuration cannot be made. The
  // configuration stays in `config`.
  ClientPtr ControlPlane(const std::vector<std::string>& args = {}) {
    config = BuildConfig(args);
    if (!config) return nullptr;
    auto client = NewControlPlaneClient(*config);
    if (!client) {
      ADD_FAILURE() << client.error().message();
      return nullptr;
    }
    return *client;
  }

  // Token requests go to `authority` instead of the platform.
  void AnswerTokenRequestsWith(http::Transport authority) { authority_ = std::move(authority); }

  // The configuration a data-plane command gets from its command line, read
  // from the scratch directory's files, with this fixture's error writer and
  // transports.
  ConfigPtr BuildConfig(const std::vector<std::string>& args = {}) {
    ParsedCommand parsed;
    // Starts as a failure, so a run that never reaches the callback is reported as not run.
    core::Result<ConfigPtr> built = core::Fail("not run");
    auto ran = parsed.Run(args, [&](cli::Command& c) {
      built = StandardConfigFactory({.Home = scratch.home})(util::fs::NewOsFs(), c.Flags(),
                                                            {DataPlaneBaseUrlConfigOption(), WithErrWriter(err)});
      return core::Ok();
    });
    EXPECT_TRUE(ran) << ran.error().message();
    EXPECT_TRUE(built) << built.error().message();
    if (!built) return nullptr;
    (*built)->NewTransport = [this] { return Transport(); };
    return *built;
  }

  [[nodiscard]] std::vector<RecordedRequest> RequestsTo(const std::string& method, const std::string& path) const {
    std::vector<RecordedRequest> found;
    for (const auto& request : platform.Requests()) {
      if (request.method == method && request.path == path) found.push_back(request);
    }
    return found;
  }

  // What went through the proxy: the token requests' tunnels.
  [[nodiscard]] std::vector<std::string> Tunnels() const {
    return tls ? tls->ProxyRequestLines() : std::vector<std::string>{};
  }

  ScratchDir scratch;
  StatefulPlatform platform;
  std::unique_ptr<PlatformTls> tls;
  std::ostringstream err;
  ConfigPtr config;  // what ControlPlane built

 private:
  http::Transport Transport() {
    // When TLS started, curl gets the settings PlatformTls gives; otherwise it gets default
    // settings.
    auto curl = http::NewCurlTransport(tls ? tls->TransportSettings() : http::CurlSettings{});
    if (!authority_) return curl;
    // Routing is by host. Only the prod and dev authorization hosts reach the scripted authority;
    // every other host, and an unparsable URL, goes to curl.
    return [curl, authority = authority_](http::Request& request) mutable {
      auto url = http::Url::Parse(request.url);
      const bool to_authority = url && (url->host == hosts::kProdAuthHost || url->host == hosts::kDevAuthHost);
      return to_authority ? authority(request) : curl(request);
    };
  }

  http::Transport authority_;
};

// The one proxy line that a prod token refresh produces: a tunnel to port 443 of the authorization
// host.
const std::string kProdTunnel = fmt::format("CONNECT {}:443 HTTP/1.1", hosts::kProdAuthHost);

// A GET of a path below the client's base URL, as the services send it.
core::Result<http::Response> GetBelowBase(const ClientPtr& client, const std::string& path) {
  http::Request request;
  // Only a path is set. The client resolves it against its base URL, so /probe on a data-plane
  // client at .../dp arrives as /dp/probe.
  request.url = path;
  return client->Do(request);
}

// Profile p's token set as stored in the file at path.
YAML::Node StoredTokens(const std::string& path) { return YAML::LoadFile(path)["tokens"]["p"]; }

TEST(ClientFactoryTest, NoActiveProfileBuildsNoClient) {
  FactoryFixture f;
  // A profile exists but no active-profile line. The configuration builds, yet both factories fail
  // with ErrNoActiveProfile, and the auth file is not rewritten.
  ScratchDir::Write("config", "profiles:\n    p:\n        account: acme\n");
  ScratchDir::Write("auth", ValidAuthFile());
  auto config = f.BuildConfig();
  ASSERT_TRUE(config);

  auto control = NewControlPlaneClient(*config);
  ASSERT_FALSE(control);
  EXPECT_TRUE(control.error().Is(ErrNoActiveProfile)) << control.error().message();
  auto data = NewDataPlaneClient(*config, nullptr, nullptr);
  ASSERT_FALSE(data);
  EXPECT_TRUE(data.error().Is(ErrNoActiveProfile)) << data.error().message();
  EXPECT_EQ(ScratchDir::Read("auth"), ValidAuthFile());
}

TEST(ControlPlaneClientTest, SendsUserAgentAndStoredBearerToken) {
  FactoryFixture f;
  f.WriteConfig();
  const std::string auth_path = ScratchDir::Write(f.scratch.home + "/.velquarin/auth", ValidAuthFile());
  const std::string before = ScratchDir::Read(auth_path);

  auto client = f.ControlPlane();
  ASSERT_TRUE(client);
  auto response = client->Get(kAccountPath);
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(response->status, 200);

  // Exactly one request with a single user agent and the stored token, and no refresh went through
  // the proxy.
  auto sent = f.RequestsTo("GET", kAccountPath);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].header.Values("User-Agent"), std::vector<std::string>{kUserAgent});
  EXPECT_EQ(sent[0].header.Get("Authorization"), std::string("Bearer ") + kFakeAccessToken);
  EXPECT_TRUE(f.Tunnels().empty());
  // A valid token is used as stored; the auth file is not rewritten.
  EXPECT_EQ(ScratchDir::Read(auth_path), before);
}

TEST(ControlPlaneClientTest, NoAuthFileFailsTheFirstRequest) {
  FactoryFixture f;
  f.WriteConfig();

  auto client = f.ControlPlane();
  ASSERT_TRUE(client);
  auto response = client->Get(kAccountPath);
  ASSERT_FALSE(response);
  // Without an auth file there is no token to use or refresh. The failure, wrapped with the method
  // and URL, comes before any request, and neither a file nor the home directory is created.
  EXPECT_EQ(response.error().message(),
            "Get \"" + f.platform.Url() + kAccountPath + "\": no refresh token available and token expired");
  EXPECT_TRUE(f.platform.Requests().empty());
  EXPECT_TRUE(f.Tunnels().empty());
  EXPECT_FALSE(std::filesystem::exists("auth"));
  EXPECT_FALSE(std::filesystem::exists(f.scratch.home + "/.velquarin"));
}

TEST(ControlPlaneClientTest, AuthFileWithoutTokensIsAnEmptyStore) {
  FactoryFixture f;
  f.WriteConfig();
  // A file with a version and no tokens key is valid but holds no token for p.
  ScratchDir::Write("auth", "version: 1.0.0\n");

  auto client = f.ControlPlane();
  ASSERT_TRUE(client);
  auto response = client->Get(kAccountPath);
  ASSERT_FALSE(response);
  EXPECT_TRUE(response.error().message().ends_with(": no refresh token available and token expired"))
      << response.error().message();
  EXPECT_EQ(ScratchDir::Read("auth"), "version: 1.0.0\n");
}

TEST(ControlPlaneClientTest, UnreadableAuthFileBuildsNoClient) {
  FactoryFixture f;
  f.WriteConfig();
  // A major-version-2 file. The configuration still builds; the client factory is what reads the
  // auth file and fails.
  ScratchDir::Write("auth", "version: 2.0.0\ntokens: {}\n");

  auto config = f.BuildConfig();
  ASSERT_TRUE(config);
  auto client = NewControlPlaneClient(*config);
  ASSERT_FALSE(client);
  EXPECT_TRUE(client.error().Is(ErrAuthFileUnrecognized)) << client.error().message();
}

TEST(ControlPlaneClientTest, RefreshRewritesTheFileItWasReadFrom) {
  struct Case {
    std::string name;
    bool cwd_file;
    bool home_file;
    RefreshTokenPolicy policy;
    std::string want_refresh;
    std::string want_id;
  };
  const Case cases[] = {
      {"home file, new refresh token", false, true, RefreshTokenPolicy::kRotate, "refresh-token-0001", "id-token-0001"},
      {"working directory file wins", true, true, RefreshTokenPolicy::kRotate, "refresh-token-0001", "id-token-0001"},
      // The answer has neither: the stored ones stay in memory and in the file.
      {"answer without refresh token", false, true, RefreshTokenPolicy::kOmit, kFakeRefreshToken, "stored-id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformOptions options;
    options.access_tokens = {};
    options.oauth.refresh_policy = c.policy;
    FactoryFixture f(options);
    f.WriteConfig();
    const std::string home_path = f.scratch.home + "/.velquarin/auth";
    if (c.cwd_file) ScratchDir::Write("auth", ExpiredAuthFile(), 0644);
    if (c.home_file) ScratchDir::Write(home_path, ExpiredAuthFile(), 0644);
    const std::string home_before = ScratchDir::Read(home_path);
    // The file to check is the one that was read: the working-directory file when it exists, else
    // the home file.
    const std::string rewritten = c.cwd_file ? f.scratch.work + "/auth" : home_path;

    auto client = f.ControlPlane();
    ASSERT_TRUE(client);
    // Two requests, one refresh: the second uses the token the first got.
    for (int i = 0; i < 2; ++i) {
      auto response = client->Get(kAccountPath);
      ASSERT_TRUE(response) << response.error().message();
      EXPECT_EQ(response->status, 200);
    }

    const auto refreshes = f.RequestsTo("POST", "/oauth/token");
    ASSERT_EQ(refreshes.size(), 1U);
    // One refresh with the prod client id for this base URL, the stored refresh token, and no
    // other form fields.
    EXPECT_EQ(refreshes[0].body, std::string("client_id=") + kProdClientId +
                                     "&grant_type=refresh_token&refresh_token=" + kFakeRefreshToken);
    // Through the proxy to the fixed authorization host, over TLS.
    EXPECT_EQ(f.Tunnels(), std::vector<std::string>{kProdTunnel});
    EXPECT_TRUE(refreshes[0].tls);
    EXPECT_EQ(refreshes[0].header.Get("Host"), hosts::kProdAuthHost);
    for (const auto& sent : f.RequestsTo("GET", kAccountPath)) {
      EXPECT_EQ(sent.header.Get("Authorization"), "Bearer access-token-0001");
    }

    const YAML::Node stored = StoredTokens(rewritten);
    EXPECT_EQ(stored["access_token"].as<std::string>(), "access-token-0001");
    EXPECT_EQ(stored["refresh_token"].as<std::string>(), c.want_refresh);
    EXPECT_EQ(stored["id_token"].as<std::string>(), c.want_id);
    auto expiry = core::Time::ParseRFC3339(stored["expiry"].as<std::string>());
    ASSERT_TRUE(expiry);
    // The stored expiry lies no earlier than 50 minutes from now, so it comes from the refresh
    // answer, not from the expired file.
    EXPECT_FALSE(expiry->Before(core::Time::Now().Add(std::chrono::minutes(50))));
    EXPECT_EQ(ScratchDir::Perm(rewritten), 0600U);
    if (c.cwd_file) {
      EXPECT_EQ(ScratchDir::Read(home_path), home_before);
    } else {
      EXPECT_FALSE(std::filesystem::exists("auth"));
    }
    // No temporary file is left beside the rewritten file.
    for (const std::string& name : ScratchDir::Names(std::filesystem::path(rewritten).parent_path())) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
  }
}

// The refreshed tokens go into the file as it is by then, through the link
// it is reached by: what another run stored since this one read it stays.
TEST(ControlPlaneClientTest, RefreshKeepsWhatAnotherRunStoredMeanwhile) {
  PlatformOptions options;
  options.access_tokens = {};
  FactoryFixture f(options);
  f.WriteConfig();
  // The auth file in the working directory is a symlink to a file kept elsewhere.
  const std::string kept = ScratchDir::Write(f.scratch.root + "/vault/auth", ExpiredAuthFile(), 0600);
  std::filesystem::create_symlink(kept, "auth");

  auto client = f.ControlPlane();
  ASSERT_TRUE(client);
  // Profile other is added after the client read the file. The refresh must read it again before
  // writing, or other would be lost.
  ScratchDir::Write(kept, ExpiredAuthFile() + "    other:\n        access_token: other-access\n");
  auto response = client->Get(kAccountPath);
  ASSERT_TRUE(response) << response.error().message();

  // The link is not replaced by a regular file; the write goes to its target.
  EXPECT_TRUE(std::filesystem::is_symlink("auth"));
  EXPECT_EQ(StoredTokens(kept)["access_token"].as<std::string>(), "access-token-0001");
  EXPECT_EQ(YAML::LoadFile(kept)["tokens"]["other"]["access_token"].as<std::string>(), "other-access");
}

TEST(ControlPlaneClientTest, RefreshRecreatesAMissingDirectory) {
  FactoryFixture f;
  f.WriteConfig();
  const std::string dir = f.scratch.home + "/.velquarin";
  ScratchDir::Write(dir + "/auth", ExpiredAuthFile());

  auto client = f.ControlPlane();
  ASSERT_TRUE(client);
  // The directory is deleted after the client read its file. The refresh write makes it again,
  // with mode 0700.
  std::filesystem::remove_all(dir);
  auto response = client->Get(kAccountPath);
  ASSERT_TRUE(response) << response.error().message();

  EXPECT_EQ(ScratchDir::Perm(dir), 0700U);
  EXPECT_EQ(ScratchDir::Perm(dir + "/auth"), 0600U);
  EXPECT_EQ(StoredTokens(dir + "/auth")["access_token"].as<std::string>(), "access-token-0001");
}

TEST(ControlPlaneClientTest, FailedAuthFileWriteFailsTheRequest) {
  FactoryFixture f;
  f.WriteConfig();
  const std::string dir = f.scratch.home + "/.velquarin";
  ScratchDir::Write(dir + "/auth", ExpiredAuthFile());

  auto client = f.ControlPlane();
  ASSERT_TRUE(client);
  // The file's directory becomes a regular file, which no one can write below.
  std::filesystem::remove_all(dir);
  ScratchDir::Write(dir, "in the way\n");

  auto response = client->Get(kAccountPath);
  ASSERT_FALSE(response);
  const std::string text = response.error().message();
  EXPECT_TRUE(text.starts_with("Get \"" + f.platform.Url() + kAccountPath + "\": ")) << text;
  // The error names the blocked path and is wrapped in the request's method and URL.
  EXPECT_NE(text.find(dir), std::string::npos) << text;
  // The file's lock comes first: no refresh token is spent on tokens that cannot be kept.
  EXPECT_TRUE(f.RequestsTo("POST", "/oauth/token").empty());
  // The request itself is not sent either, since it would have no token to carry.
  EXPECT_TRUE(f.RequestsTo("GET", kAccountPath).empty());
  EXPECT_EQ(ScratchDir::Read(dir), "in the way\n");
}

// Before it refreshes, a run reads its profile's tokens again under the auth
// file's lock: a set another run has stored since, with another refresh token,
// is used as it is, since the refresh token this run holds is spent; so is a
// set with another access token that is still valid. A set with the same
// tokens, or none, is refreshed.
TEST(ControlPlaneClientTest, ARefreshTakesTheTokensAnotherRunStoredMeanwhile) {
  struct Case {
    std::string name;
    std::string meanwhile;  // the auth file once this run has read it
    std::string bearer;     // the access token the request carries
    std::size_t refreshes;
  };
  // The file is rewritten after the client has read the expired set. Either a different refresh
  // token or a different access token that is still valid is taken without a refresh. The same
  // tokens, a set without a refresh token, no entry, or a different but expired access token each
  // lead to one refresh.
  const Case cases[] = {
      {"another refresh token", AuthFile(kFakeAccessToken, "refresh-of-another-run", "2099-01-01T00:00:00Z"),
       kFakeAccessToken, 0},
      {"the same refresh token", ExpiredAuthFile(), "access-token-0001", 1},
      {"no refresh token",
       "version: 1.0.0\ntokens:\n    p:\n        access_token: " + std::string(kFakeAccessToken) + "\n",
       "access-token-0001", 1},
      {"no entry", "version: 1.0.0\ntokens: {}\n", "access-token-0001", 1},
      // Another run refreshed at an endpoint that keeps refresh tokens.
      {"another access token, still valid",
       AuthFile("access-of-another-run", kFakeRefreshToken, "2099-01-01T00:00:00Z"), "access-of-another-run", 0},
      {"another access token, expired too",
       AuthFile("access-of-another-run", kFakeRefreshToken, "2001-02-03T04:05:07Z"), "access-token-0001", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformOptions options;
    options.oauth.refresh_policy = RefreshTokenPolicy::kRotate;
    FactoryFixture f(options);
    f.WriteConfig();
    ScratchDir::Write("auth", ExpiredAuthFile(), 0600);
    auto client = f.ControlPlane();
    ASSERT_TRUE(client);
    // This content is what the run finds when it rereads under the lock before refreshing.
    ScratchDir::Write("auth", c.meanwhile, 0600);

    // Two requests: a taken set serves both, and a refreshed set serves the second without another
    // refresh.
    for (int i = 0; i < 2; ++i) {
      auto response = client->Get(kAccountPath);
      ASSERT_TRUE(response) << response.error().message();
    }
    EXPECT_EQ(f.RequestsTo("POST", "/oauth/token").size(), c.refreshes);
    for (const auto& sent : f.RequestsTo("GET", kAccountPath)) {
      EXPECT_EQ(sent.header.Get("Authorization"), "Bearer " + c.bearer);
    }
    if (c.refreshes == 0) {
      EXPECT_EQ(ScratchDir::Read("auth"), c.meanwhile) << "a set taken is not written back";
    } else {
      EXPECT_EQ(StoredTokens("auth")["refresh_token"].as<std::string>(), "refresh-token-0001");
    }
  }
}

// The auth file's lock is held from before the refresh until its answer is
// stored: a run that asks for it meanwhile gets it with the new tokens in the
// file, never the spent refresh token.
TEST(ControlPlaneClientTest, ARefreshHoldsTheAuthFilesLockUntilItsTokensAreStored) {
  FactoryFixture f;
  RecordingTransport authority;
  // A single scripted answer with a new access token and a new refresh token.
  authority.Push(RecordingTransport::Json(200, R"({"access_token":"access-new","refresh_token":"refresh-new"})"));
  std::thread waiter;
  std::atomic<bool> waiterHolds = false;
  std::string seenByWaiter;
  f.AnswerTokenRequestsWith([&](http::Request& request) {
    // A second thread asks for the lock during the token request and records the file once it has
    // it. The 200 ms sleep gives it time to get the lock if the refresh were not holding it.
    waiter = std::thread([&] {
      util::fs::OsFileSystem os;
      auto lock = util::fs::LockFile(os, "auth", nullptr);
      waiterHolds = true;
      seenByWaiter = ScratchDir::Read("auth");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(waiterHolds) << "the lock was free during the refresh";
    return authority.AsTransport()(request);
  });
  f.WriteConfig();
  ScratchDir::Write("auth", ExpiredAuthFile(), 0600);
  auto client = f.ControlPlane();
  ASSERT_TRUE(client);
  auto response = client->Get(kAccountPath);
  // The waiter starts only inside the token request, so a joinable thread also shows a refresh was
  // sent.
  ASSERT_TRUE(waiter.joinable());
  waiter.join();
  ASSERT_TRUE(response) << response.error().message();
  EXPECT_EQ(authority.Requests().size(), 1U);
  // What the waiter read already held the new refresh token, so the store came before the lock was
  // released.
  EXPECT_NE(seenByWaiter.find("refresh_token: refresh-new"), std::string::npos) << seenByWaiter;
}

TEST(ControlPlaneClientTest, TheAuthFileIsWrittenThroughTheConfigurationsFileSystem) {
  FactoryFixture f;
  f.WriteConfig();
  ScratchDir::Write("auth", ExpiredAuthFile());
  auto config = f.BuildConfig();
  ASSERT_TRUE(config);
  // A file system that fails at rename replaces the configuration's. The rename error reaching the
  // request shows the auth file is written through config->Fs.
  config->Fs = std::make_shared<velquarin::testing::FaultFs>("rename");
  auto client = NewControlPlaneClient(*config);
  ASSERT_TRUE(client) << client.error().message();
  auto response = (*client)->Get(kAccountPath);
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().message().find("rename "), std::string::npos) << response.error().message();
  EXPECT_EQ(ScratchDir::Read("auth"), ExpiredAuthFile());
}

// A folder where the lock file exists but no new file can be made (as for a
// user to whom it is read-only): the refresh token is not sent, as its answer
// could not be stored, and the run ends with the file's error.
TEST(ControlPlaneClientTest, NoRefreshIsSentWhoseAnswerCouldNotBeStored) {
  struct NoNewFilesFs final : util::fs::OsFileSystem {
    core::Result<util::fs::FilePtr> OpenFile(const std::string& path, int flags, mode_t perm) override {
      // Only exclusive creation is refused, as used for the temporary file. Opens without O_EXCL,
      // such as the lock file's, go through.
      if ((flags & O_EXCL) != 0) return std::unexpected(core::MakePathError("open", path, EACCES));
      return OsFileSystem::OpenFile(path, flags, perm);
    }
  };
  FactoryFixture f;
  f.WriteConfig();
  ScratchDir::Write("auth", ExpiredAuthFile());
  auto config = f.BuildConfig();
  ASSERT_TRUE(config);
  config->Fs = std::make_shared<NoNewFilesFs>();
  auto client = NewControlPlaneClient(*config);
  ASSERT_TRUE(client) << client.error().message();
  auto response = (*client)->Get(kAccountPath);
  ASSERT_FALSE(response);
  // Temporary names have a varying part, masked here. The error comes from creating the temporary
  // file, before any token request.
  EXPECT_EQ(ScratchDir::MaskTemporaryNames(response.error().message()),
            "Get \"" + f.platform.Url() + kAccountPath + "\": open auth.tmp-*: permission denied");
  EXPECT_TRUE(f.RequestsTo("POST", "/oauth/token").empty());
  EXPECT_EQ(ScratchDir::Read("auth"), ExpiredAuthFile());
}

TEST(ControlPlaneClientTest, TokenRequestGoesOutWithoutTheBearerToken) {
  // A scripted authorization server, so the token request is seen as sent;
  // its answer leaves out the refresh and id tokens.
  FactoryFixture f;
  RecordingTransport authority;
  authority.Push(RecordingTransport::Json(200, R"({"access_token":"fake-access-token","expires_in":60})"));
  f.AnswerTokenRequestsWith(authority.AsTransport());
  f.WriteConfig();
  ScratchDir::Write("auth", ExpiredAuthFile());

  auto client = f.ControlPlane();
  ASSERT_TRUE(client);
  auto response = client->Get(kAccountPath);
  ASSERT_TRUE(response) << response.error().message();

  const auto asked = authority.Requests();
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].method, "POST");
  EXPECT_EQ(asked[0].header.Get("Content-Type"), "application/x-www-form-urlencoded");
  // No Authorization header on the token request, though the client adds the bearer token to its
  // other requests.
  EXPECT_FALSE(asked[0].header.Has("Authorization"));
  const YAML::Node stored = StoredTokens("auth");
  // The answer's access token replaces the stored one. The missing refresh and id tokens keep
  // their stored values.
  EXPECT_EQ(stored["access_token"].as<std::string>(), kFakeAccessToken);
  EXPECT_EQ(stored["refresh_token"].as<std::string>(), kFakeRefreshToken);
  EXPECT_EQ(stored["id_token"].as<std::string>(), "stored-id");
}

TEST(DataPlaneClientTest, ConfiguredUrlNeedsNoAccountLookup) {
  struct Case {
    std::string name;
    std::string profile_lines;
    std::vector<std::string> args;
  };
  // A data-plane URL from the profile or from the flag is used as is. {DP} stands for the platform
  // URL plus /dp.
  for (const Case& c : std::vector<Case>{
           {"from the file", "        data-plane-base-url: {DP}\n", {}},
           {"from the flag", "", {"--data-plane-base-url", "{DP}"}},
       }) {
    SCOPED_TRACE(c.name);
    FactoryFixture f;
    const std::string dp = f.platform.Url() + "/dp";
    auto fill = [&](std::string text) {
      if (auto at = text.find("{DP}"); at != std::string::npos) text.replace(at, 4, dp);
      return text;
    };
    f.WriteConfig(fill(c.profile_lines));
    std::vector<std::string> args;
    for (const auto& arg : c.args) args.push_back(fill(arg));
    f.platform.Server().Route("GET", "/dp/probe", velquarin::testing::Reply{200, "application/json", "{}", {}});

    auto control = f.ControlPlane(args);
    ASSERT_TRUE(control);
    auto data = NewDataPlaneClient(*f.config, nullptr, control);
    ASSERT_TRUE(data) << data.error().message();
    // No account lookup was made; the platform sees no request until the probe.
    EXPECT_TRUE(f.platform.Requests().empty());
    EXPECT_EQ((*data)->baseUrl.String(), dp);

    // No bearer token on the data plane: its calls carry their own grants.
    auto response = GetBelowBase(*data, "/probe");
    ASSERT_TRUE(response) << response.error().message();
    const auto sent = f.platform.Requests();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].path, "/dp/probe");
    EXPECT_EQ(sent[0].header.Values("User-Agent"), std::vector<std::string>{kUserAgent});
    EXPECT_FALSE(sent[0].header.Has("Authorization"));
  }
}

TEST(DataPlaneClientTest, LooksUpTheHostOnce) {
  struct Case {
    std::string hostname;
    std::string want_url;
  };
  // Only the exact host localhost, alone or with a port, gets http. A longer name, a trailing
  // colon or a loopback address gets https.
  const Case cases[] = {
      {"localhost", "http://localhost"},
      {"localhost:8080", "http://localhost:8080"},
      {"localhost.evil.example", "https://localhost.evil.example"},
      {"localhostx:1", "https://localhostx:1"},
      {"localhost:", "https://localhost:"},
      {"127.0.0.1:9", "https://127.0.0.1:9"},
      {"dp.acme.velquarin.example", "https://dp.acme.velquarin.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostname);
    PlatformOptions options;
    options.account.data_plane_hostname = c.hostname;
    FactoryFixture f(options);
    f.WriteConfig();
    ScratchDir::Write("auth", ValidAuthFile());

    auto control = f.ControlPlane();
    ASSERT_TRUE(control);
    auto data = NewDataPlaneClient(*f.config, nullptr, control);
    ASSERT_TRUE(data) << data.error().message();
    EXPECT_EQ((*data)->baseUrl.String(), c.want_url);
    // Exactly one control-plane request: the account lookup, carrying the bearer token.
    const auto sent = f.platform.Requests();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].path, kAccountPath);
    EXPECT_EQ(sent[0].header.Get("Authorization"), std::string("Bearer ") + kFakeAccessToken);
  }
}

TEST(DataPlaneClientTest, FailedLookupBuildsNoClient) {
  PlatformOptions options;
  // The platform's account has another name, so the lookup of acme fails.
  options.account.name = "someone-else";
  FactoryFixture f(options);
  f.WriteConfig();
  ScratchDir::Write("auth", ValidAuthFile());

  auto control = f.ControlPlane();
  ASSERT_TRUE(control);
  auto data = NewDataPlaneClient(*f.config, nullptr, control);
  ASSERT_FALSE(data);
  EXPECT_NE(data.error().message().find("account acme not found"), std::string::npos) << data.error().message();
  // Without a control-plane client there is nothing to ask, which is an error, not a crash.
  EXPECT_FALSE(NewDataPlaneClient(*f.config, nullptr, nullptr));
}

TEST(AuthContextTest, EnvironmentFollowsTheBaseUrl) {
  const std::string dev_redirect = fmt::format("https://{}/callback/cli/auth", hosts::kDevWebAppHost);
  const std::string prod_redirect = fmt::format("https://{}/callback/cli/auth", hosts::kProdWebAppHost);
  struct Case {
    std::string account;
    std::string base_url;
    std::string want_env;
    std::string want_client_id;
    std::string want_redirect;
  };
  // The environment is the label after api. when the host begins with the account name taken
  // literally. Dev and prod labels get their client id and redirect, and any other label gets
  // neither. localhost is dev. Anything else, including an empty URL or another account's host, is
  // prod. The label keeps its case, yet DEV still gets dev settings.
  const Case cases[] = {
      {"acme", "https://acme.api.dev.velquarin.example", "dev", kDevClientId, dev_redirect},
      {"acme", "https://acme.api.dev.velquarin.example/v1", "dev", kDevClientId, dev_redirect},
      {"acme", "https://acme.api.velquarin.example", "prod", kProdClientId, prod_redirect},
      {"acme", "https://acme.api.DEV.velquarin.example", "DEV", kDevClientId, dev_redirect},
      {"acme", "https://acme.api.qa.velquarin.example", "qa", "", ""},
      {"acme", "https://other.api.dev.velquarin.example", "prod", kProdClientId, prod_redirect},
      {"acme", "http://localhost:8080", "dev", kDevClientId, dev_redirect},
      {"acme", "http://127.0.0.1:8080", "prod", kProdClientId, prod_redirect},
      {"acme", "", "prod", kProdClientId, prod_redirect},
      // Account names are matched as written, never as patterns.
      {"a.c", "https://abc.api.qa.velquarin.example", "prod", kProdClientId, prod_redirect},
      {"a.c", "https://a.c.api.qa.velquarin.example", "qa", "", ""},
      {"a(b", "https://a(b.api.qa.velquarin.example", "qa", "", ""},
      {"a(b", "https://ab.api.dev.velquarin.example", "prod", kProdClientId, prod_redirect},
      {".*", "https://acme.api.dev.velquarin.example", "prod", kProdClientId, prod_redirect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account + " " + c.base_url);
    auto context = NewAuthContext(
        c.account, service::auth::WallClock, std::make_shared<http::HttpClient>(), [] { return std::int64_t{7}; },
        nullptr, c.base_url);
    ASSERT_TRUE(context) << context.error().message();
    const auto& settings = *(*context)->Config;
    EXPECT_EQ(settings.VelquarinEnv, c.want_env);
    EXPECT_EQ(settings.ClientId, c.want_client_id);
    EXPECT_EQ(settings.RedirectUrl, c.want_redirect);
    // No case sets an organization id.
    EXPECT_TRUE(settings.OrganizationId.empty());
  }
}

TEST(AuthContextTest, StartsWithoutTokensAndAsksForEveryScope) {
  auto context = NewAuthContext(
      "acme", service::auth::WallClock, std::make_shared<http::HttpClient>(), [] { return std::int64_t{7}; }, nullptr,
      "https://acme.api.velquarin.example");
  ASSERT_TRUE(context) << context.error().message();
  const std::vector<std::string> want = {
      "account:impersonate", "activate:pipeline", "activate:connection", "read:account",
      "read:billing",        "read:connection",   "read:pipeline",       "read:stream",
      "read:table",          "write:account",     "write:billing",       "write:connection",
      "write:pipeline",      "write:stream",      "write:table",         "write:preview",
  };
  EXPECT_EQ((*context)->Config->Scopes, want);
  auto token = (*context)->GetToken();
  ASSERT_FALSE(token);
  // A fresh context has no token, so its first GetToken fails just as a client without an auth
  // file does.
  EXPECT_EQ(token.error().message(), "no refresh token available and token expired");
}

http::Response WithWarning(const std::vector<std::string>& values) {
  http::Response response;
  response.status = 200;
  for (const auto& value : values) response.header.Add("Deprecation-Warning", value);
  return response;
}

TEST(DeprecationInterceptorTest, OnlyTheFirstResponseCounts) {
  struct Case {
    std::string name;
    std::vector<std::vector<std::string>> responses;  // header values of each response
    std::string want;
  };
  // Only the first response is read, and only its first header value; an empty value prints
  // nothing. Control bytes are printed escaped. Long values are cut at 64 KiB of the original,
  // before escaping, with the total size and the part left out in KiB rounded up: 92160 bytes
  // leave out 26624 (26 KiB), and 70001 bytes leave out 4465 (shown as 5).
  const Case cases[] = {
      {"first response warns", {{"v1 is going away"}, {"second"}}, "v1 is going away\n"},
      {"second response only", {{}, {"second"}, {"third"}}, ""},
      {"first value of several", {{"one", "two"}}, "one\n"},
      {"empty first value", {{"", "two"}, {"later"}}, ""},
      {"escape sequences shown, not obeyed",
       {{"\x1b]0;owned\x07 v1 ends\x1b[2K"}},
       "\\x1b]0;owned\\x07 v1 ends\\x1b[2K\n"},
      {"a long warning cut like other outside texts",
       {{std::string(90 << 10, 'w')}},
       std::string(64 << 10, 'w') + "\u2026 (92160 bytes, 26 KiB left out)\n"},
      {"cut before its escapes",
       {{"\x1b" + std::string(70000, 'e')}},
       "\\x1b" + std::string(65535, 'e') + "\u2026 (70001 bytes, 5 KiB left out)\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    auto interceptor = DeprecationInterceptor(out);
    // Every response passes on, whether or not it warned.
    for (const auto& values : c.responses) EXPECT_TRUE(interceptor(WithWarning(values))) << c.name;
    EXPECT_EQ(out.str(), c.want) << c.name;
  }
}

TEST(DeprecationInterceptorTest, EachInterceptorHasItsOwnGuard) {
  std::ostringstream out;
  auto control = DeprecationInterceptor(out);
  auto data = DeprecationInterceptor(out);
  // Two interceptors on one writer each warn once, so the guard belongs to each interceptor, not
  // to the writer.
  EXPECT_TRUE(control(WithWarning({"control"})));
  EXPECT_TRUE(data(WithWarning({"data"})));
  EXPECT_TRUE(control(WithWarning({"control again"})));
  EXPECT_EQ(out.str(), "control\ndata\n");
}

TEST(DeprecationInterceptorTest, WriteErrorFailsThatResponseOnly) {
  std::ostream broken(nullptr);
  auto interceptor = DeprecationInterceptor(broken);
  // The failed write is that response's error. The warning then counts as given, and the next
  // response passes without another attempt.
  EXPECT_FALSE(interceptor(WithWarning({"warning"})));
  EXPECT_TRUE(interceptor(WithWarning({"warning"})));
}

TEST(DeprecationInterceptorTest, EachClientWarnsOnceOnTheCommandsErrorWriter) {
  FactoryFixture f;
  f.WriteConfig("        data-plane-base-url: " + f.platform.Url() + "/dp\n");
  ScratchDir::Write("auth", ValidAuthFile());
  const velquarin::testing::Reply warns{200, "application/json", "{}", {{"Deprecation-Warning", "old API"}}};
  f.platform.Server().Route("GET", "/cp", warns);
  f.platform.Server().Route("GET", "/dp/probe", warns);

  auto control = f.ControlPlane();
  ASSERT_TRUE(control);
  auto data = NewDataPlaneClient(*f.config, nullptr, control);
  ASSERT_TRUE(data) << data.error().message();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(GetBelowBase(control, "/cp"));
    EXPECT_TRUE(GetBelowBase(*data, "/probe"));
  }
  // Two requests per client give one warning per client, both on the fixture's error writer.
  EXPECT_EQ(f.err.str(), "old API\nold API\n");
}

}  // namespace
}  // namespace velquarin::appconfig
