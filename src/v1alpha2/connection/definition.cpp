/*
 * Runs the data plane's connectivity check with a control-plane grant; a failed grant stops before
 * the data plane is called.
 */
#include "v1alpha2/connection/definition.hpp"

namespace velquarin::v1alpha2::connection {

core::Status CheckConnectivity(const appconfig::ClientPtr& dataPlane,
                               const core::Result<service::v1alpha2::connection::DataPlaneRequestAndToken>& grant) {
  if (!grant) return core::Fail(grant.error());
  return service::v1alpha2::connection::NewDataPlaneClient(dataPlane)->RunConnectivityCheck(*grant);
}

}  // namespace velquarin::v1alpha2::connection
