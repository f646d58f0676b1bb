/*
 * Stream control-plane calls. Create and EnsureExists2 share doCreate, which requires exactly one
 * schema form and sends that form's version as response_schema_v. It routes a 201 answer to a
 * created holder and a 200 answer to an existing holder, and reports which one arrived. The Get
 * and Update calls take per-call options; their SchemaV2 variants pass one option that asks for
 * the "v2" schema version. The token calls return grants for the data-plane client.
 */
#include "sdk/service/v1alpha2/call.hpp"
#include "sdk/service/v1alpha2/stream/client.hpp"
#include "sdk/service/v1alpha2/stream/operations.hpp"

namespace velquarin::service::v1alpha2::stream {
namespace {

// The name is moved into the lambda, so the option owns it after this call returns.
request::Option withQueryFlag(std::string name) {
  return [name = std::move(name)](OperationExecutor& executor) -> OperationExecutor& {
    return executor.AddQueryParam(name, "true");
  };
}

request::Option withAllowEquivalent() { return withQueryFlag("allow_equivalent"); }
request::Option withAllowEvolution() { return withQueryFlag("allow_evolution"); }

// Builds a new one-element list on each call.
request::Options SchemaV2Only() { return {request::WithSchemaVersion(std::string(schema::VersionV2))}; }

}  // namespace

core::Result<EnsureStreamResponse> ControlPlaneClient::doCreate(const CreateStreamRequest& request,
                                                                const request::Options& options) const {
  // Gives "v2" for a SchemaV2 or "v1alpha2" for a non-empty flat schema. Having both or neither
  // fails here, before any request is sent.
  auto version = schema::ValidateExactlyOneSchemaProvided(request.Schema, request.SchemaV2);
  if (!version) return core::Fail(version.error());
  JsonHolder<stream::Stream> created;
  JsonHolder<stream::Stream> existing;
  // A 201 fills created and a 200 fills existing, so one operation serves both "made new" and
  // "already there".
  auto router = NewResponseRouter().Add(ExpectJson(201, &created)).Add(ExpectJson(200, &existing));
  auto prepare = [&](OperationExecutor& executor) {
    // Asks for the response in the same schema form that the request used.
    executor.AddQueryParam("response_schema_v", *version).SetRequest(request);
  };
  if (auto done = Run(OpCreate, *BaseClient, prepare, std::move(router), options); !done) {
    return core::Fail(done.error());
  }
  // Which holder received a body decides both the returned stream and the Created flag.
  const bool wasCreated = created.received;
  auto stream = TakeResult(OpCreate, wasCreated ? created : existing);
  if (!stream) return core::Fail(stream.error());
  return EnsureStreamResponse{.Stream = std::move(*stream), .Created = wasCreated};
}

core::Result<stream::Stream> ControlPlaneClient::Create(const CreateStreamRequest& request) const {
  // Passing no options sends neither allow flag, and the Created flag is dropped.
  auto answer = doCreate(request, {});
  if (!answer) return core::Fail(answer.error());
  return std::move(answer->Stream);
}

core::Result<EnsureStreamResponse> ControlPlaneClient::EnsureExists2(const CreateStreamRequest& request,
                                                                     bool allowEvolution) const {
  // Exactly one flag is sent: allow_evolution when evolution is allowed, otherwise
  // allow_equivalent.
  return doCreate(request, {allowEvolution ? withAllowEvolution() : withAllowEquivalent()});
}

core::Result<stream::Stream> ControlPlaneClient::GetWithOptions(const std::string& id,
                                                                const request::Options& options) const {
  return Call<stream::Stream>(OpGet, *BaseClient, 200, WithId(id), options);
}

core::Result<stream::Stream> ControlPlaneClient::GetWithSchemaV2(const std::string& id) const {
  return GetWithOptions(id, SchemaV2Only());
}

core::Result<stream::Stream> ControlPlaneClient::UpdateWithOptions(const UpdateStreamRequest& request,
                                                                   const request::Options& options) const {
  return Call<stream::Stream>(
      OpUpdate, *BaseClient, 200,
      [&](OperationExecutor& executor) { executor.AddPathParam(request.Id).SetRequest(request); }, options);
}

core::Result<stream::Stream> ControlPlaneClient::UpdateWithSchemaV2(const UpdateStreamRequest& request) const {
  return UpdateWithOptions(request, SchemaV2Only());
}

core::Status ControlPlaneClient::Delete(const std::string& id) const {
  // Stream delete expects 200, unlike the 204 of secret delete.
  return CallNoContent(OpDelete, *BaseClient, 200, WithId(id));
}

core::Result<ListStreamsResponse> ControlPlaneClient::List(std::int64_t pageSize, const std::string& pageToken,
                                                           const ResourceView& view,
                                                           const schema::Version& responseSchemaVersion) const {
  return Call<ListStreamsResponse>(OpList, *BaseClient, 200, [&](OperationExecutor& executor) {
    // Here the response schema version is a plain parameter rather than a request option.
    executor.AddQueryParam("page_size", pageSize)
        .AddQueryParam("page_token", pageToken)
        .AddQueryParam("view", view)
        .AddQueryParam("response_schema_v", responseSchemaVersion);
  });
}

core::Result<DataPlaneRequestAndToken> ControlPlaneClient::GetClearToken(const std::string& id) const {
  // Clear and preview grants come from separate operations and are not interchangeable.
  return Call<DataPlaneRequestAndToken>(OpGetStreamClearToken, *BaseClient, 200, WithId(id));
}

core::Result<DataPlaneRequestAndToken> ControlPlaneClient::GetPreviewToken(const std::string& id) const {
  return Call<DataPlaneRequestAndToken>(OpGetPreviewToken, *BaseClient, 200, WithId(id));
}

}  // namespace velquarin::service::v1alpha2::stream
