/*
 * Implements the preview calls through the shared Call helper. CreateTokens returns the data-plane
 * request with its get and post tokens, Create expects 201 and Get expects 200.
 */
#include "sdk/service/v1alpha2/preview/preview.hpp"

namespace velquarin::service::v1alpha2::preview {

core::Result<DataPlanePreviewRequestAndTokens> ControlPlaneClient::CreateTokens(
    const PreviewTokensRequest& request) const {
  return Call<DataPlanePreviewRequestAndTokens>(OpCreateTokens, *BaseClient, 200,
                                                [&](OperationExecutor& executor) { executor.SetRequest(request); });
}

core::Result<Preview> DataPlaneClient::Create(const common::DataPlaneRequestAndToken& grant) const {
  // WithGrant applies the whole grant; no path or query parameter is added.
  return Call<Preview>(OpCreate, *BaseClient, 201, WithGrant(grant));
}

core::Result<Preview> DataPlaneClient::Get(const common::DataPlaneRequestAndToken& grant,
                                           const std::string& pageToken) const {
  // Only the grant's token is used, and the page token travels in a header rather than the query.
  return Call<Preview>(OpRead, *BaseClient, 200, [&](OperationExecutor& executor) {
    // The page token header goes out even when empty.
    executor.AddBearerToken(grant.Token).AddHeader("velquarin-token", pageToken);
  });
}

std::shared_ptr<ControlPlaneClient> NewControlPlaneClient(std::shared_ptr<velquarin::Client> client) {
  // Each factory wraps a new client struct around the shared base client.
  return std::make_shared<ControlPlaneClient>(ControlPlaneClient{std::move(client)});
}

std::shared_ptr<DataPlaneClient> NewDataPlaneClient(std::shared_ptr<velquarin::Client> client) {
  return std::make_shared<DataPlaneClient>(DataPlaneClient{std::move(client)});
}

}  // namespace velquarin::service::v1alpha2::preview
