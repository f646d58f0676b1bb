/*
 * Builds every service on one clock and one grant store, registers them all on a single router,
 * and gives the server a fallback that dispatches to it. Members are built in declaration order,
 * not in the order of the initializer list, so clock_, faults_, access_ and grants_ exist before
 * the services and the router that use them.
 */
#include "support/platform/stateful_platform.hpp"

namespace velquarin::testing {
namespace {

Clock ClockOrWallClock(Clock clock) {
  if (clock) return clock;
  return [] { return core::Time::Now(); };
}

}  // namespace

StatefulPlatform::StatefulPlatform(PlatformOptions options)
    : StatefulPlatform(std::move(options), std::make_unique<FakePlatform>()) {}

core::Result<std::unique_ptr<StatefulPlatform>> StatefulPlatform::Listen(int port, PlatformOptions options) {
  auto server = FakePlatform::Listen(port);
  if (!server) return core::Fail(server.error());
  return std::unique_ptr<StatefulPlatform>(new StatefulPlatform(std::move(options), std::move(*server)));
}

StatefulPlatform::StatefulPlatform(PlatformOptions options, std::unique_ptr<FakePlatform> server)
    : clock_(ClockOrWallClock(std::move(options.clock))),
      accounts_(clock_, std::move(options.account)),
      connections_(clock_, grants_),
      external_(clock_, grants_),
      secrets_(clock_, grants_),
      legacy_(clock_),
      previews_(clock_),
      streams_(clock_, grants_),
      pipelines_(clock_, grants_),
      oauth_(access_),
      router_(
          clock_, [this](const std::string& token) { return access_.Accepts(token); }, faults_),
      server_(std::move(server)) {
  for (const auto& token : options.access_tokens) access_.Allow(token);
  for (const auto& token : options.refresh_tokens) oauth_.AllowRefreshToken(token);
  oauth_.Configure(options.oauth);
  // Needs the server's port, so it can only run once server_ is set; a hostname given in the
  // options is kept.
  if (accounts_.DataPlaneHostname().empty()) {
    accounts_.SetDataPlaneHostname("localhost:" + std::to_string(server_->Port()));
  }
  // Seeding goes straight to the services, before any route exists.
  connections_.Seed(options.seed);
  secrets_.Seed(options.seed_secrets);
  streams_.Seed(options.seed);

  accounts_.Register(router_);
  connections_.Register(router_);
  external_.Register(router_);
  secrets_.Register(router_);
  legacy_.Register(router_);
  previews_.Register(router_);
  streams_.Register(router_);
  pipelines_.Register(router_);
  oauth_.Register(router_);
  // Installed last, so requests reach the router only once every route is registered.
  server_->Fallback([this](const RecordedRequest& request) { return router_.Dispatch(request); });
}

StatefulPlatform::~StatefulPlatform() {
  // Delayed answers give up at once, then the server stops serving.
  faults_.Shutdown();
  server_.reset();
}

}  // namespace velquarin::testing
