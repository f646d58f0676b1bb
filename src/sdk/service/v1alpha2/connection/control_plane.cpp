/*
 * Control-plane calls of the connection service. Each method is a thin wrapper over Call or
 * CallNoContent that pairs one operation record from operations.hpp with a Prepare lambda, and
 * that lambda fills the path, query and body on the OperationExecutor. The ...WithSchemaV2 methods
 * go through the matching ...WithOptions method and add a schema-version option, while Create
 * sends the version as a query parameter instead. The token methods return a
 * DataPlaneRequestAndToken that the data-plane client later replays, so a token call must come
 * before its data-plane call.
 */
#include "sdk/service/v1alpha2/call.hpp"
#include "sdk/service/v1alpha2/connection/client.hpp"
#include "sdk/service/v1alpha2/connection/operations.hpp"

namespace velquarin::service::v1alpha2::connection {
namespace {

// Builds a Prepare that only sets the body. The body is captured by copy, so the returned lambda
// holds its own record and does not refer to the caller's argument, unlike the [&] lambdas
// elsewhere in this file.
template <class Record>
Prepare WithBody(const Record& body) {
  return [body](OperationExecutor& executor) { executor.SetRequest(body); };
}

}  // namespace

core::Result<Connection> ControlPlaneClient::Create(const CreateConnectionRequest& request) const {
  // Any error from the schema check is returned unchanged. On success, version names the schema
  // the request carries, and it is empty when the request carries none.
  auto version = schema::ValidateAtMostOneSchemaProvided(request.Schema, request.SchemaV2);
  if (!version) return core::Fail(version.error());
  // Without a schema the server is asked for the typed form.
  const std::string responseVersion = version->empty() ? std::string(schema::VersionV2) : *version;
  // The status number given to Call here is 201, where the other control-plane calls give 200.
  // response_schema_v is always sent; for example, a request with neither schema sends
  // schema::VersionV2.
  return Call<Connection>(OpCreate, *BaseClient, 201, [&](OperationExecutor& executor) {
    executor.AddQueryParam("response_schema_v", responseVersion);
    executor.SetRequest(request);
  });
}

core::Result<Connection> ControlPlaneClient::GetWithOptions(const std::string& id, const std::string& view,
                                                            const request::Options& options) const {
  // Options reach Call untouched, which is how the WithSchemaV2 variant adds its version. view
  // goes through AddOptionalQueryParam rather than the plain AddQueryParam used by List.
  return Call<Connection>(
      OpRead, *BaseClient, 200,
      [&](OperationExecutor& executor) { executor.AddPathParam(id).AddOptionalQueryParam("view", view); }, options);
}

core::Result<Connection> ControlPlaneClient::GetWithSchemaV2(const std::string& id, const std::string& view) const {
  return GetWithOptions(id, view, {request::WithSchemaVersion(std::string(schema::VersionV2))});
}

core::Result<Connection> ControlPlaneClient::Update(const UpdateConnectionRequest& request) const {
  // This is the same schema check as Create, but the chosen version travels as a request option,
  // not a query parameter. When neither schema is set, no version option is added at all, whereas
  // Create then asks for V2.
  auto version = schema::ValidateAtMostOneSchemaProvided(request.Schema, request.SchemaV2);
  if (!version) return core::Fail(version.error());
  request::Options options;
  if (!version->empty()) options.push_back(request::WithSchemaVersion(*version));
  return UpdateWithOptions(request, options);
}

core::Result<Connection> ControlPlaneClient::UpdateWithOptions(const UpdateConnectionRequest& request,
                                                               const request::Options& options) const {
  return Call<Connection>(
      OpUpdate, *BaseClient, 200,
      [&](OperationExecutor& executor) { executor.AddPathParam(request.Id).SetRequest(request); }, options);
}

core::Result<Connection> ControlPlaneClient::UpdateWithSchemaV2(const UpdateConnectionRequest& request) const {
  // Forces V2 whatever schema fields the request holds, and skips the at-most-one check that
  // Update runs.
  return UpdateWithOptions(request, {request::WithSchemaVersion(std::string(schema::VersionV2))});
}

core::Status ControlPlaneClient::Delete(const std::string& id) const {
  // Passes 200 to CallNoContent, while the data-plane RunConnectivityCheck passes 204.
  return CallNoContent(OpDelete, *BaseClient, 200, WithId(id));
}

core::Result<ListConnectionsResponse> ControlPlaneClient::List(std::int64_t pageSize,
                                                               const std::string& pageToken) const {
  // Both query parameters are always added, so an empty pageToken is sent too.
  return Call<ListConnectionsResponse>(OpList, *BaseClient, 200, [&](OperationExecutor& executor) {
    executor.AddQueryParam("page_size", pageSize).AddQueryParam("page_token", pageToken);
  });
}

core::Result<Connection> ControlPlaneClient::ActivateWithOptions(
    const std::string& id, bool force, std::optional<std::uint64_t> tasks,
    const std::optional<ActivateConnectionRequest>& request, const request::Options& options) const {
  return Call<Connection>(
      OpActivate, *BaseClient, 200,
      [&](OperationExecutor& executor) {
        // force is always sent and tasks only when set. request is passed as the optional itself,
        // so SetRequest receives an empty optional when the caller gives no body.
        executor.AddPathParam(id).AddQueryParam("force", force);
        if (tasks) executor.AddQueryParam("tasks", *tasks);
        executor.SetRequest(request);
      },
      options);
}

core::Result<Connection> ControlPlaneClient::ActivateWithSchemaV2(
    const std::string& id, bool force, std::optional<std::uint64_t> tasks,
    const std::optional<ActivateConnectionRequest>& request) const {
  return ActivateWithOptions(id, force, tasks, request, {request::WithSchemaVersion(std::string(schema::VersionV2))});
}

core::Result<Connection> ControlPlaneClient::DeactivateWithOptions(const std::string& id, bool force,
                                                                   const request::Options& options) const {
  return Call<Connection>(
      OpDeactivate, *BaseClient, 200,
      [&](OperationExecutor& executor) { executor.AddPathParam(id).AddQueryParam("force", force); }, options);
}

core::Result<Connection> ControlPlaneClient::DeactivateWithSchemaV2(const std::string& id, bool force) const {
  return DeactivateWithOptions(id, force, {request::WithSchemaVersion(std::string(schema::VersionV2))});
}

core::Result<DataPlaneRequestAndToken> ControlPlaneClient::GetCreateConnectivityCheckToken(
    const CreateConnectionRequest& request) const {
  // No path id here, because the operation sits on the bare /v1alpha2 base rather than under a
  // connection, and the request describes a connection still to be created.
  return Call<DataPlaneRequestAndToken>(OpGetCreateConnectivityCheckToken, *BaseClient, 200, WithBody(request));
}

core::Result<DataPlaneRequestAndToken> ControlPlaneClient::GetUpdateConnectivityCheckToken(
    const std::string& id, const UpdateConnectionRequest& request) const {
  // Unlike the create variant, this one targets an existing connection: its id fills the path and
  // the update request is the body.
  return Call<DataPlaneRequestAndToken>(
      OpGetUpdateConnectivityCheckToken, *BaseClient, 200,
      [&](OperationExecutor& executor) { executor.AddPathParam(id).SetRequest(request); });
}

core::Result<DataPlaneRequestAndToken> ControlPlaneClient::GetMetricsToken(const std::string& id) const {
  return Call<DataPlaneRequestAndToken>(OpGetMetricsToken, *BaseClient, 200, WithId(id));
}

core::Result<DataPlaneRequestAndToken> ControlPlaneClient::GetScanExternalResourcesToken(
    const ScanExternalResourcesRequest& request) const {
  return Call<DataPlaneRequestAndToken>(OpGetScanResourcesToken, *BaseClient, 200, WithBody(request));
}

core::Result<DataPlaneRequestAndToken> ControlPlaneClient::GetCreateExternalResourcesToken(
    const CreateExternalResourcesRequest& request) const {
  return Call<DataPlaneRequestAndToken>(OpGetCreateResourcesToken, *BaseClient, 200, WithBody(request));
}

core::Result<TranslateExternalTypesResponse> ControlPlaneClient::TranslateExternalTypes(
    const TranslateExternalTypesRequest& request) const {
  return Call<TranslateExternalTypesResponse>(OpTranslateExternalTypes, *BaseClient, 200, WithBody(request));
}

core::Result<TranslateInternalTypesResponse> ControlPlaneClient::TranslateInternalTypes(
    const TranslateInternalTypesRequest& request) const {
  return Call<TranslateInternalTypesResponse>(OpTranslateInternalTypes, *BaseClient, 200, WithBody(request));
}

std::shared_ptr<ControlPlaneClient> NewControlPlaneClient(std::shared_ptr<velquarin::Client> client) {
  // Every method dereferences BaseClient without a null check, so the client given here should not
  // be null.
  return std::make_shared<ControlPlaneClient>(ControlPlaneClient{std::move(client)});
}

}  // namespace velquarin::service::v1alpha2::connection
