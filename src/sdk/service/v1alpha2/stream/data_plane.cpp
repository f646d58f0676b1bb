/*
 * Stream data-plane calls, each made with a grant from the control plane. Clear wraps its id step
 * in WithGrant and expects 200. Preview sets the bearer token from the grant itself and leaves the
 * grant's other parts unused.
 */
#include "sdk/service/v1alpha2/call.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "sdk/service/v1alpha2/stream/operations.hpp"

namespace velquarin::service::v1alpha2::stream {

core::Status DataPlaneClient::Clear(const std::string& id, const DataPlaneRequestAndToken& grant) const {
  // The id is captured by value, so the step holds its own copy.
  return CallNoContent(OpClear, *BaseClient, 200,
                       WithGrant(grant, [id](OperationExecutor& executor) { executor.AddPathParam(id); }));
}

core::Result<StreamPreview> DataPlaneClient::Preview(const std::string& id,
                                                     const DataPlaneRequestAndToken& grant) const {
  // Only the token goes out: the preview has no body.
  return Call<StreamPreview>(OpPreview, *BaseClient, 200, [&](OperationExecutor& executor) {
    executor.AddBearerToken(grant.Token);
    executor.AddPathParam(id);
  });
}

}  // namespace velquarin::service::v1alpha2::stream
