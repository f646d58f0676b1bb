/*
 * Implements the pipeline calls by handing each one to the shared Call or CallNoContent helper,
 * along with its operation, the base client, the status it expects and a step that fills the
 * executor with path, query, header and body. The control-plane client manages pipelines and
 * issues data-plane grants. The data-plane client spends those grants: a token from
 * GetMetricsToken or GetFileUploadToken is passed back to GetMetrics or UploadFile. Both
 * UploadFile overloads funnel into the private Upload, which leaves the multipart encoding to the
 * operation's marshaller.
 */
#include "sdk/service/v1alpha2/pipeline/service.hpp"

namespace velquarin::service::v1alpha2::pipeline {
core::Result<Pipeline> ControlPlaneClient::Create(const CreateSqlPipelineRequest& request) const {
  // Both create calls expect 201; every other pipeline call in this file expects 200.
  return Call<Pipeline>(OpCreate, *BaseClient, 201, [&](OperationExecutor& executor) { executor.SetRequest(request); });
}

core::Result<Pipeline> ControlPlaneClient::CreateCustom(const CreateCustomPipelineRequest& request) const {
  return Call<Pipeline>(OpCreateCustom, *BaseClient, 201,
                        [&](OperationExecutor& executor) { executor.SetRequest(request); });
}

core::Result<Pipeline> ControlPlaneClient::Get(const std::string& id, const std::string& version,
                                               const std::string& view) const {
  return Call<Pipeline>(OpRead, *BaseClient, 200, [&](OperationExecutor& executor) {
    // The id fills the single %s of the operation's "/%s" path; version and view go through the
    // optional form of the query parameter.
    executor.AddPathParam(id).AddOptionalQueryParam("version", version).AddOptionalQueryParam("view", view);
  });
}

core::Result<Pipeline> ControlPlaneClient::Update(const UpdateSqlPipelineRequest& request) const {
  // The body is a copy with Id cleared, so the id reaches the server only in the path; the
  // caller's request stays untouched and still supplies request.Id below.
  UpdateSqlPipelineRequest body = request;
  body.Id.clear();
  return Call<Pipeline>(OpUpdate, *BaseClient, 200, [&](OperationExecutor& executor) {
    // The path comes from request.Id, not body.Id, which is already empty; the body copy is moved
    // into the executor.
    executor.AddPathParam(request.Id).SetRequest(std::move(body));
  });
}

core::Result<Pipeline> ControlPlaneClient::UpdateCustom(const UpdateCustomPipelineRequest& request) const {
  UpdateCustomPipelineRequest body = request;
  body.Id.clear();
  // UseNewJobFile is reset in the body copy so that the flag travels only as the use_new_job_file
  // query parameter, which is read from the untouched request.
  body.UseNewJobFile = false;
  return Call<Pipeline>(OpUpdateCustom, *BaseClient, 200, [&](OperationExecutor& executor) {
    executor.AddPathParam(request.Id)
        .AddQueryParam("use_new_job_file", request.UseNewJobFile)
        .SetRequest(std::move(body));
  });
}

core::Status ControlPlaneClient::Delete(const std::string& id) const {
  // Only a status comes back: CallNoContent yields a Status, not a decoded body, and success is
  // 200 here.
  return CallNoContent(OpDelete, *BaseClient, 200, WithId(id));
}

core::Result<ListPipelinesResponse> ControlPlaneClient::List(std::int64_t pageSize,
                                                             const std::string& pageToken) const {
  return Call<ListPipelinesResponse>(OpList, *BaseClient, 200, [&](OperationExecutor& executor) {
    // Both paging values go through AddQueryParam rather than the optional form used for version
    // elsewhere.
    executor.AddQueryParam("page_size", pageSize).AddQueryParam("page_token", pageToken);
  });
}

core::Result<ActivateDeactivatePipelineResponse> ControlPlaneClient::Activate(
    const std::string& id, const std::string& version, bool force, std::optional<std::uint64_t> tasks,
    const std::optional<ActivatePipelineRequest>& request) const {
  return Call<ActivateDeactivatePipelineResponse>(OpActivate, *BaseClient, 200, [&](OperationExecutor& executor) {
    executor.AddPathParam(id).AddOptionalQueryParam("version", version).AddQueryParam("force", force);
    // tasks is added only when the optional holds a value; zero is a value and is sent.
    if (tasks) executor.AddQueryParam("tasks", *tasks);
    // SetRequest receives the optional itself, whether it is empty or not.
    executor.SetRequest(request);
  });
}

core::Result<ActivateDeactivatePipelineResponse> ControlPlaneClient::Deactivate(const std::string& id,
                                                                                const std::string& version,
                                                                                bool force) const {
  return Call<ActivateDeactivatePipelineResponse>(OpDeactivate, *BaseClient, 200, [&](OperationExecutor& executor) {
    executor.AddPathParam(id).AddOptionalQueryParam("version", version).AddQueryParam("force", force);
  });
}

core::Result<common::DataPlaneRequestAndToken> ControlPlaneClient::GetMetricsToken(
    const std::string& id, const std::string& /*version*/) const {
  return Call<common::DataPlaneRequestAndToken>(OpGetMetricsToken, *BaseClient, 200, WithId(id));
}

core::Result<common::DataPlaneRequestAndToken> ControlPlaneClient::GetFileUploadToken(
    const std::string& id, const std::string& version) const {
  // Unlike GetMetricsToken, this call sends the version, through AddQueryParam rather than the
  // optional form.
  return Call<common::DataPlaneRequestAndToken>(
      OpGetFileUploadToken, *BaseClient, 200,
      [&](OperationExecutor& executor) { executor.AddPathParam(id).AddQueryParam("version", version); });
}

core::Result<v1alpha2::Metrics> DataPlaneClient::GetMetrics(const std::string& id, const std::string& /*version*/,
                                                            const common::DataPlaneRequestAndToken& grant) const {
  // WithGrant combines the grant with the id step into one executor step; the version argument is
  // ignored.
  return Call<v1alpha2::Metrics>(OpGetMetrics, *BaseClient, 200, WithGrant(grant, WithId(id)));
}

core::Status DataPlaneClient::UploadFile(const common::DataPlaneRequestAndToken& grant, const std::string& id,
                                         const std::string& path) const {
  // Opened is null, so the marshaller opens and scans the path itself when the body is encoded.
  return Upload(grant, id, FileUploadRequest{.Parameters = grant.DataPlaneRequest, .JobFile = path, .Opened = nullptr});
}

core::Status DataPlaneClient::UploadFile(const common::DataPlaneRequestAndToken& grant, const std::string& id,
                                         JobFilePtr file) const {
  // file must not be null, because it is dereferenced here. Its path fills JobFile so that the
  // marshaller's empty-path check passes, while Opened makes the marshaller skip opening the file
  // again.
  std::string path = file->Path();
  return Upload(grant, id,
                FileUploadRequest{.Parameters = grant.DataPlaneRequest, .JobFile = std::move(path), .Opened = file});
}

core::Status DataPlaneClient::Upload(const common::DataPlaneRequestAndToken& grant, const std::string& id,
                                     FileUploadRequest request) const {
  return CallNoContent(OpUploadFile, *BaseClient, 200, [&](OperationExecutor& executor) {
    // The grant's token goes out as a bearer token, and the FileUploadRequest is moved into
    // SetRequest for uploadFileMarshaller to encode.
    executor.AddBearerToken(grant.Token).AddPathParam(id).SetRequest(std::move(request));
  });
}

std::shared_ptr<ControlPlaneClient> NewControlPlaneClient(std::shared_ptr<velquarin::Client> client) {
  // Each factory wraps a new client struct around the shared base client.
  return std::make_shared<ControlPlaneClient>(ControlPlaneClient{std::move(client)});
}

std::shared_ptr<DataPlaneClient> NewDataPlaneClient(std::shared_ptr<velquarin::Client> client) {
  return std::make_shared<DataPlaneClient>(DataPlaneClient{std::move(client)});
}

}  // namespace velquarin::service::v1alpha2::pipeline
