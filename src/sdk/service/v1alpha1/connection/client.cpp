/*
 * Binds the legacy connection service to the shared v1alpha1 call pattern. Its operations are
 * built once, at static initialization, from the service metadata. Each client method picks one of
 * them and passes the shared client through. Read, update and delete append the id to
 * /v1alpha1/connections.
 */
#include "sdk/service/v1alpha1/connection/client.hpp"

#include "sdk/service/v1alpha1/call.hpp"

namespace velquarin::service::v1alpha1::connection {

// Must stay defined above the operations: within this file, statics are initialized in order, and
// each operation copies its base path from here.
const Metadata ServiceMetadata{"connection", "/v1alpha1/connections"};
const Operation OpCreate = NewCreateOperation(ServiceMetadata);
const Operation OpRead = NewReadOperation(ServiceMetadata);
const Operation OpUpdate = NewUpdateOperation(ServiceMetadata);
const Operation OpDelete = NewDeleteOperation(ServiceMetadata);
const Operation OpList = NewListOperation(ServiceMetadata);

core::Result<Connection> Client::Create(const CreateConnectionRequest& request) const {
  return CreateCall<Connection>(OpCreate, *Client, request);
}

core::Result<Connection> Client::Get(const std::string& id) const { return GetCall<Connection>(OpRead, *Client, id); }

core::Result<Connection> Client::Update(const UpdateConnectionRequest& request) const {
  // request.Id fills the path and request is the body, so the id is both in the URL and in the
  // JSON.
  return UpdateCall<Connection>(OpUpdate, *Client, request.Id, request);
}

core::Status Client::Delete(const std::string& id) const { return DeleteCall(OpDelete, *Client, id); }

core::Result<ListConnectionsResponse> Client::List(std::int64_t pageSize, const std::string& pageToken) const {
  return ListCall<ListConnectionsResponse>(OpList, *Client, pageSize, pageToken);
}

}  // namespace velquarin::service::v1alpha1::connection
