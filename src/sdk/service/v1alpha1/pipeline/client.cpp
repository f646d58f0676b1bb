/*
 * Binds the legacy pipeline service to the v1alpha1 call pattern, with operations built once from
 * the service metadata. Create, update, delete and list reuse the shared helpers. Get, Activate
 * and Deactivate build their own calls because they add a version query parameter. Activate and
 * Deactivate differ only in their operation and share Switch.
 */
#include "sdk/service/v1alpha1/pipeline/client.hpp"

#include "sdk/service/v1alpha1/call.hpp"

namespace velquarin::service::v1alpha1::pipeline {

const Metadata ServiceMetadata{"pipeline", "/v1alpha1/pipelines"};
const Operation OpCreate = NewCreateOperation(ServiceMetadata);
const Operation OpRead = NewReadOperation(ServiceMetadata);
const Operation OpUpdate = NewUpdateOperation(ServiceMetadata);
const Operation OpDelete = NewDeleteOperation(ServiceMetadata);
const Operation OpList = NewListOperation(ServiceMetadata);
// The %s is filled with the pipeline id, giving for example /v1alpha1/pipelines/p1/activate for id
// "p1".
const Operation OpActivate = NewActionOperation(ServiceMetadata, "/%s/activate");
const Operation OpDeactivate = NewActionOperation(ServiceMetadata, "/%s/deactivate");

namespace {

// Both actions expect status 200 and decode into the same response record. Only the id fills the
// path; version and force travel as query parameters.
core::Result<ActivateDeactivatePipelineResponse> Switch(const Operation& op, const velquarin::Client& client,
                                                        const std::string& id, const std::string& version, bool force) {
  return v1alpha2::Call<ActivateDeactivatePipelineResponse>(op, client, 200, [&](OperationExecutor& executor) {
    // An empty version adds nothing, while force is added whether true or false.
    executor.AddPathParam(id).AddOptionalQueryParam("version", version).AddQueryParam("force", force);
  });
}

}  // namespace

core::Result<Pipeline> Client::Create(const CreatePipelineRequest& request) const {
  return CreateCall<Pipeline>(OpCreate, *Client, request);
}

core::Result<Pipeline> Client::Get(const std::string& id, const std::string& version) const {
  // Not GetCall: that helper adds only the id, and this call also needs the optional version.
  return v1alpha2::Call<Pipeline>(OpRead, *Client, 200, [&](OperationExecutor& executor) {
    executor.AddPathParam(id).AddOptionalQueryParam("version", version);
  });
}

core::Result<Pipeline> Client::Update(const UpdatePipelineRequest& request) const {
  return UpdateCall<Pipeline>(OpUpdate, *Client, request.Id, request);
}

core::Status Client::Delete(const std::string& id) const { return DeleteCall(OpDelete, *Client, id); }

core::Result<ListPipelinesResponse> Client::List(std::int64_t pageSize, const std::string& pageToken) const {
  return ListCall<ListPipelinesResponse>(OpList, *Client, pageSize, pageToken);
}

core::Result<ActivateDeactivatePipelineResponse> Client::Activate(const std::string& id, const std::string& version,
                                                                  bool force) const {
  return Switch(OpActivate, *Client, id, version, force);
}

core::Result<ActivateDeactivatePipelineResponse> Client::Deactivate(const std::string& id, const std::string& version,
                                                                    bool force) const {
  return Switch(OpDeactivate, *Client, id, version, force);
}

std::shared_ptr<pipeline::Client> NewClient(std::shared_ptr<velquarin::Client> client) {
  // Moves the shared pointer in, so every client made here calls through the same
  // velquarin::Client.
  return std::make_shared<pipeline::Client>(pipeline::Client{std::move(client)});
}

}  // namespace velquarin::service::v1alpha1::pipeline
