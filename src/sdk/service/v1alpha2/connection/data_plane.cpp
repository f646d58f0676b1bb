/*
 * Data-plane calls of the connection service. Each one replays, through WithGrant, a
 * DataPlaneRequestAndToken grant obtained from the matching control-plane token method, then
 * decodes the reply into a metrics, scan or create-resources record. None of these methods builds
 * a body of its own, so the grant must be obtained first.
 */
#include "sdk/service/v1alpha2/call.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"
#include "sdk/service/v1alpha2/connection/operations.hpp"

namespace velquarin::service::v1alpha2::connection {

core::Status DataPlaneClient::RunConnectivityCheck(const DataPlaneRequestAndToken& grant) const {
  // Passes 204 to CallNoContent, where the control plane's Delete passes 200.
  return CallNoContent(OpRunConnectivityCheck, *BaseClient, 204, WithGrant(grant));
}

core::Result<v1alpha2::Metrics> DataPlaneClient::GetMetrics(const std::string& id,
                                                            const DataPlaneRequestAndToken& grant) const {
  // The extra Prepare puts the connection id in the path. It captures id by copy, so the lambda
  // does not refer to the caller's string.
  return Call<v1alpha2::Metrics>(OpGetMetrics, *BaseClient, 200,
                                 WithGrant(grant, [id](OperationExecutor& executor) { executor.AddPathParam(id); }));
}

core::Result<ScanExternalResourcesResponse> DataPlaneClient::ScanExternalResources(
    const DataPlaneRequestAndToken& grant) const {
  return Call<ScanExternalResourcesResponse>(OpScanExternalResources, *BaseClient, 200, WithGrant(grant));
}

core::Result<CreateExternalResourcesResponse> DataPlaneClient::CreateExternalResources(
    const DataPlaneRequestAndToken& grant) const {
  return Call<CreateExternalResourcesResponse>(OpCreateExternalResources, *BaseClient, 200, WithGrant(grant));
}

std::shared_ptr<DataPlaneClient> NewDataPlaneClient(std::shared_ptr<velquarin::Client> client) {
  return std::make_shared<DataPlaneClient>(DataPlaneClient{std::move(client)});
}

}  // namespace velquarin::service::v1alpha2::connection
