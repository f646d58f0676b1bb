/*
 * Defines the legacy stream service's operations from one metadata record and routes each client
 * method through the matching generic call helper, handing it the base client by reference.
 */
#include "sdk/service/v1alpha1/stream/client.hpp"

#include "sdk/service/v1alpha1/call.hpp"

namespace velquarin::service::v1alpha1::stream {

// Every operation below is built from this record; namespace-scope constants in one file are
// initialised in definition order, so it is ready before they read it.
const Metadata ServiceMetadata{"streams", "/v1alpha1/streams"};
const Operation OpCreate = NewCreateOperation(ServiceMetadata);
const Operation OpGet = NewReadOperation(ServiceMetadata);
const Operation OpUpdate = NewUpdateOperation(ServiceMetadata);
const Operation OpDelete = NewDeleteOperation(ServiceMetadata);
const Operation OpList = NewListOperation(ServiceMetadata);

core::Result<Stream> Client::Create(const CreateStreamRequest& request) const {
  return CreateCall<Stream>(OpCreate, *Client, request);
}

core::Result<Stream> Client::Get(const std::string& id) const { return GetCall<Stream>(OpGet, *Client, id); }

core::Result<Stream> Client::Update(const UpdateStreamRequest& request) const {
  // The request's own Id fills the path; the whole request, whose codec also writes id, goes along
  // as well.
  return UpdateCall<Stream>(OpUpdate, *Client, request.Id, request);
}

core::Status Client::Delete(const std::string& id) const { return DeleteCall(OpDelete, *Client, id); }

core::Result<ListStreamsResponse> Client::List(std::int64_t pageSize, const std::string& pageToken) const {
  return ListCall<ListStreamsResponse>(OpList, *Client, pageSize, pageToken);
}

}  // namespace velquarin::service::v1alpha1::stream
