#pragma once
// A user whose stored access token has expired, for tests of the built
// program that refresh it through the proxy and the test CA.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.hpp"
#include "support/platform/stateful_platform.hpp"
#include "support/platform_tls.hpp"
#include "support/scratch_dir.hpp"

namespace velquarin::e2e {

// The variables a run of the program sets (nullopt removes one).
using Environment = std::map<std::string, std::optional<std::string>>;

// A user whose stored access token has expired: the next command refreshes it
// at https://auth.velquarin.example, which the proxy leads to the fake.
class ExpiredSession {
 public:
  explicit ExpiredSession(testing::PlatformOptions options = Omitting()) : platform(std::move(options)) {
    auto started = testing::PlatformTls::Start(platform.Server(), scratch.root);
    EXPECT_TRUE(started) << started.error().message();
    if (started) tls = std::move(*started);
    testing::ScratchDir::Write(scratch.home + "/.velquarin/config",
                               "version: 1.0.0\nactive-profile: e2e\nprofiles:\n    e2e:\n        account: acme\n"
                               "        base-url: " +
                                   platform.Url() + "\n",
                               0600);
    testing::ScratchDir::Write(AuthPath(),
                               std::string("version: 1.0.0\ntokens:\n    e2e:\n        access_token: stale\n"
                                           "        refresh_token: ") +
                                   testing::kFakeRefreshToken +
                                   "\n        id_token: stored-id\n        expiry: 2001-02-03T04:05:06Z\n",
                               0644);
  }

  // Answers without a refresh token, so keeping the stored one shows.
  static testing::PlatformOptions Omitting() {
    testing::PlatformOptions options;
    options.access_tokens = {};
    options.oauth.refresh_policy = testing::RefreshTokenPolicy::kOmit;
    return options;
  }

  // Answers with a new refresh token each time; the one refreshed with stops working.
  static testing::PlatformOptions Rotating() {
    testing::PlatformOptions options;
    options.access_tokens = {};
    options.oauth.refresh_policy = testing::RefreshTokenPolicy::kRotate;
    return options;
  }

  [[nodiscard]] std::string AuthPath() const { return scratch.home + "/.velquarin/auth"; }

  // What a run of the program is given: the proxy and the test CA, and the
  // current API.
  [[nodiscard]] Environment ProgramEnvironment() const {
    Environment environment = tls->Environment();
    environment["VELQUARIN_API_VERSION"] = std::nullopt;
    return environment;
  }

  // `count` runs of the program with `args` started together; their outcomes.
  std::vector<Outcome> RunTogether(int count, const std::vector<std::string>& args) const {
    std::vector<std::unique_ptr<Process>> runs;
    for (int i = 0; i < count; ++i) {
      runs.push_back(std::make_unique<Process>(Invocation{.args = args, .environment = ProgramEnvironment()}));
    }
    std::vector<Outcome> outcomes;
    for (auto& run : runs) outcomes.push_back(run->Wait());
    return outcomes;
  }

  Outcome Run(std::vector<std::string> args, Environment environment) {
    environment["VELQUARIN_API_VERSION"] = std::nullopt;
    return RunProgram({.args = std::move(args), .environment = std::move(environment)});
  }

  [[nodiscard]] std::vector<testing::RecordedRequest> TokenRequests() const {
    std::vector<testing::RecordedRequest> found;
    for (const auto& r : platform.Requests()) {
      if (r.path == "/oauth/token") found.push_back(r);
    }
    return found;
  }

  testing::ScratchDir scratch;
  testing::StatefulPlatform platform;
  std::unique_ptr<testing::PlatformTls> tls;
};

}  // namespace velquarin::e2e
