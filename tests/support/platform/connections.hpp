#pragma once
// The connection service of the fake platform: create, read, update, delete,
// list, activate and deactivate on the control plane, metrics and
// connectivity-check tokens, and the data plane's live metrics and
// connectivity check (which passes unless a fault switch says otherwise).

#include <map>
#include <optional>
#include <string>

#include "support/platform/resource_service.hpp"

namespace velquarin::testing {

class ConnectionService : public ResourceService {
 public:
  static constexpr const char* kBasePath = "/v1alpha2/connections";

  ConnectionService(Clock clock, DataPlaneGrants& grants);

  void Register(Router& router);

  // Adds a connection; keys it lacks get the values of a new stopped
  // connection, a missing "id" a generated one. Returns the id.
  std::string Insert(const Json& fields);
  // Adds `count` connections named "connection-0001"... in a mix of states,
  // some with stored metrics, all with fixed times.
  void Seed(int count);
  // What the data plane answers for the connection's metrics from now on
  // (by default, metrics made up from its state and uptime).
  void SetLiveMetrics(const std::string& id, Json metrics);

 private:
  Reply Create(const Call& call);
  Reply Update(const Call& call);
  Reply Delete(const Call& call);
  Reply Activate(const Call& call);
  Reply Deactivate(const Call& call);
  Reply MetricsToken(const Call& call);
  Reply Metrics(const Call& call) const;
  Reply CreateConnectivityToken(const Call& call);
  Reply UpdateConnectivityToken(const Call& call);
  Reply ConnectivityCheck(const Call& call) const;

  std::map<std::string, Json> live_metrics_;
  int seeded_ = 0;
};

}  // namespace velquarin::testing
