#pragma once
// API clients of the loopback platform for in-process tests of commands: the
// control-plane one carries the platform's accepted access token.

#include <string>

#include "appconfig/clients.hpp"
#include "sdk/client.hpp"
#include "support/platform/stateful_platform.hpp"

namespace velquarin::testing {

inline appconfig::ClientPtr ControlPlaneOf(const StatefulPlatform& platform) {
  return *NewClient("acme", {WithServerOverride(platform.Url()), AddRequestInterceptor([](http::Request& request) {
                               request.header.Set("Authorization", std::string("Bearer ") + kFakeAccessToken);
                               return core::Ok();
                             })});
}

inline appconfig::ClientPtr DataPlaneOf(const StatefulPlatform& platform) {
  return *NewClient("acme", {WithServerOverride(platform.Url())});
}

}  // namespace velquarin::testing
