#pragma once
// Routes of the fake platform by method and path pattern ("{name}" takes one
// escaped segment). Each route says which credential it wants; failure
// switches act before the credential check.

#include <functional>
#include <string>
#include <vector>

#include "support/fake_platform.hpp"
#include "support/platform/faults.hpp"
#include "support/platform/wire.hpp"

namespace velquarin::testing {

// One request as a route handler sees it.
struct Call {
  const RecordedRequest& request;
  std::vector<std::string> params;  // path parameters, decoded, in pattern order
  Query query;
};

using RouteHandler = std::function<Reply(const Call&)>;

// Makes route handlers of a service's member handlers:
// ServeWith(this)(&Service::Create).
template <typename Service>
auto ServeWith(Service* service) {
  return [service](auto handler) -> RouteHandler {
    return [service, handler](const Call& call) { return (service->*handler)(call); };
  };
}

enum class Credential {
  kAccessToken,     // control plane: the user's bearer token
  kDataPlaneGrant,  // data plane: the handler checks the short-lived token
  kNone,            // token endpoint
};

class Router {
 public:
  // Tells whether an access token is accepted.
  using AccessCheck = std::function<bool(const std::string& token)>;

  Router(Clock clock, AccessCheck access, FaultSwitches& faults);

  void Add(std::string method, std::string pattern, Credential credential, RouteHandler handler);
  Reply Dispatch(const RecordedRequest& request) const;

 private:
  struct Route {
    std::string method;
    std::string pattern;
    std::vector<std::string> segments;
    Credential credential;
    RouteHandler handler;
  };
  static bool Match(const Route& route, const std::vector<std::string_view>& segments,
                    std::vector<std::string>& params);
  Reply Serve(const Route& route, const Call& call) const;

  Clock clock_;
  AccessCheck access_;
  FaultSwitches& faults_;
  std::vector<Route> routes_;
};

}  // namespace velquarin::testing
