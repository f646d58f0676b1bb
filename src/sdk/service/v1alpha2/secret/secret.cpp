/*
 * Implements the secret request checks and the secret client calls. Each control-plane method runs
 * one of the operations declared in the header through Call or CallNoContent, passing the status
 * it expects and a step that fills in the path, query or body. The data-plane write needs a grant
 * that GetWriteSecretRequestAndToken returns.
 */
#include "sdk/service/v1alpha2/secret/secret.hpp"

namespace velquarin::service::v1alpha2::secret {
core::Status CreateSecretRequest::Validate() const {
  if (Name.empty()) return core::Fail("name is required");
  return core::Ok();
}

core::Status UpdateSecretRequest::Validate() const {
  // Setting only one of name or description passes; Id is not checked here.
  if (Name.empty() && Description.empty()) return core::Fail("update request cannot be empty");
  return core::Ok();
}

core::Result<Secret> ControlPlaneClient::Create(const CreateSecretRequest& request) const {
  // Only 201 is expected here, not 200.
  return Call<Secret>(OpCreate, *BaseClient, 201, [&](OperationExecutor& executor) { executor.SetRequest(request); });
}

core::Result<Secret> ControlPlaneClient::Get(const std::string& id) const {
  return Call<Secret>(OpGet, *BaseClient, 200, WithId(id));
}

core::Result<Secret> ControlPlaneClient::Update(const UpdateSecretRequest& request) const {
  // The id fills the "/%s" path and also stays in the body.
  return Call<Secret>(OpUpdate, *BaseClient, 200,
                      [&](OperationExecutor& executor) { executor.AddPathParam(request.Id).SetRequest(request); });
}

core::Status ControlPlaneClient::Delete(const std::string& id) const {
  // Delete expects 204 with no response body.
  return CallNoContent(OpDelete, *BaseClient, 204, WithId(id));
}

core::Result<ListSecretsResponse> ControlPlaneClient::List(std::int64_t pageSize, const std::string& pageToken) const {
  return Call<ListSecretsResponse>(OpList, *BaseClient, 200, [&](OperationExecutor& executor) {
    // Both parameters are added on every call, including an empty page token for the first page.
    executor.AddQueryParam("page_size", pageSize).AddQueryParam("page_token", pageToken);
  });
}

core::Result<common::DataPlaneRequestAndToken> ControlPlaneClient::GetWriteSecretRequestAndToken(
    const std::string& id) const {
  // The returned grant is what WriteSecretPlaintext takes.
  return Call<common::DataPlaneRequestAndToken>(OpGetToken, *BaseClient, 200, WithId(id));
}

core::Status DataPlaneClient::WriteSecretPlaintext(const common::DataPlaneRequestAndToken& grant,
                                                   const std::string& value) const {
  // The "/plaintext" path carries no id. WithGrant wraps the header step, and 204 is expected.
  return CallNoContent(OpWriteSecretPlaintext, *BaseClient, 204, WithGrant(grant, [&](OperationExecutor& executor) {
                         executor.AddHeader("velquarin-plaintext-base64", value);
                       }));
}

}  // namespace velquarin::service::v1alpha2::secret
