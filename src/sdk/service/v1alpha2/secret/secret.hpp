#pragma once
// Secrets: named entries whose value the platform stores and never returns.
// Their descriptions live on the control plane; a value is written through
// the data plane with a control-plane grant.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/codec/record.hpp"
#include "core/error.hpp"
#include "core/time.hpp"
#include "sdk/client.hpp"
#include "sdk/operation.hpp"
#include "sdk/service/v1alpha2/call.hpp"
#include "sdk/service/v1alpha2/common/data_plane.hpp"

namespace velquarin::service::v1alpha2::secret {

struct Secret {
  std::string Id;
  std::string Name;
  std::string Description;
  core::Time CreateTime;
  core::Time UpdateTime;

  static constexpr auto Codec() {
    return codec::Record("secret.Secret", codec::Field("id", &Secret::Id), codec::Field("name", &Secret::Name),
                         codec::Field("description", &Secret::Description),
                         codec::Field("create_time", &Secret::CreateTime),
                         codec::Field("update_time", &Secret::UpdateTime));
  }
};

struct CreateSecretRequest {
  std::string Name;
  std::string Description;

  // "name is required" for an empty name.
  [[nodiscard]] core::Status Validate() const;

  static constexpr auto Codec() {
    return codec::Record("secret.CreateSecretRequest", codec::Field("name", &CreateSecretRequest::Name),
                         codec::Field("description", &CreateSecretRequest::Description));
  }
};

struct UpdateSecretRequest {
  std::string Id;
  std::string Name;
  std::string Description;

  // "update request cannot be empty" when neither name nor description is set.
  [[nodiscard]] core::Status Validate() const;

  static constexpr auto Codec() {
    return codec::Record("secret.UpdateSecretRequest", codec::Field("id", &UpdateSecretRequest::Id),
                         codec::Field("name", &UpdateSecretRequest::Name),
                         codec::Field("description", &UpdateSecretRequest::Description));
  }
};

struct ListSecretsResponse {
  std::string NextPageToken;  // empty on the last page
  codec::List<Secret> Items;

  static constexpr auto Codec() {
    return codec::Record("secret.ListSecretsResponse",
                         codec::Field("next_page_token", &ListSecretsResponse::NextPageToken).OmitEmpty(),
                         codec::Field("items", &ListSecretsResponse::Items));
  }
};

inline const Metadata ServiceMetadata{"secret", "/v1alpha2/secrets"};

namespace ops {
inline const std::string& kService = ServiceMetadata.BasePath;
}  // namespace ops

// clang-format off
inline const Operation OpCreate = NewOperation("POST", ops::kService, "", kJson, kJson, Body::Json);
inline const Operation OpGet = NewOperation("GET", ops::kService, "/%s", kJson, "", Body::None);
inline const Operation OpUpdate = NewOperation("PATCH", ops::kService, "/%s", kJson, kJson, Body::Json);
inline const Operation OpDelete = NewOperation("DELETE", ops::kService, "/%s", "", "", Body::None);
inline const Operation OpList = NewOperation("GET", ops::kService, "", kJson, "", Body::None);
inline const Operation OpGetToken = NewOperation("POST", ops::kService, "/%s/plaintext/token", kJson, "", Body::None);
inline const Operation OpWriteSecretPlaintext = NewOperation("POST", ops::kService, "/plaintext", "", kJson, Body::Text);
// clang-format on

struct ControlPlaneClient {
  std::shared_ptr<velquarin::Client> BaseClient;

  [[nodiscard]] core::Result<Secret> Create(const CreateSecretRequest& request) const;
  [[nodiscard]] core::Result<Secret> Get(const std::string& id) const;
  // The whole request, id included, is the body.
  [[nodiscard]] core::Result<Secret> Update(const UpdateSecretRequest& request) const;
  [[nodiscard]] core::Status Delete(const std::string& id) const;
  [[nodiscard]] core::Result<ListSecretsResponse> List(std::int64_t pageSize, const std::string& pageToken) const;
  [[nodiscard]] core::Result<common::DataPlaneRequestAndToken> GetWriteSecretRequestAndToken(
      const std::string& id) const;
};

struct DataPlaneClient {
  std::shared_ptr<velquarin::Client> BaseClient;

  // `value` is the secret's value already in standard Base64; it travels only
  // in a header, unchanged, and never appears in an error.
  [[nodiscard]] core::Status WriteSecretPlaintext(const common::DataPlaneRequestAndToken& grant,
                                                  const std::string& value) const;
};

}  // namespace velquarin::service::v1alpha2::secret
