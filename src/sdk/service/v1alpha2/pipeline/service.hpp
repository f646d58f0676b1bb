#pragma once
// The pipeline service: pipelines on the control plane; live metrics and the
// job-file upload on the data plane.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "sdk/client.hpp"
#include "sdk/operation.hpp"
#include "sdk/service/v1alpha2/call.hpp"
#include "sdk/service/v1alpha2/common/data_plane.hpp"
#include "sdk/service/v1alpha2/metrics.hpp"
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"
#include "sdk/service/v1alpha2/pipeline/upload.hpp"

namespace velquarin::service::v1alpha2::pipeline {

inline const Metadata ServiceMetadata{"pipeline", "/v1alpha2/pipelines"};

namespace ops {
inline const std::string& kService = ServiceMetadata.BasePath;
}  // namespace ops

// clang-format off
inline const Operation OpCreate = NewOperation("POST", ops::kService, "", kJson, kJson, Body::Json);
inline const Operation OpCreateCustom = NewOperation("POST", ops::kService, "/custom", kJson, kJson, Body::Json);
inline const Operation OpGetFileUploadToken = NewOperation("POST", ops::kService, "/custom/%s/job-file-token", kJson, "", Body::None);
inline const Operation OpRead = NewOperation("GET", ops::kService, "/%s", kJson, "", Body::None);
inline const Operation OpUpdate = NewOperation("PATCH", ops::kService, "/%s", kJson, kJson, Body::Json);
inline const Operation OpUpdateCustom = NewOperation("PATCH", ops::kService, "/custom/%s", kJson, kJson, Body::Json);
inline const Operation OpDelete = NewOperation("DELETE", ops::kService, "/%s", "", "", Body::None);
inline const Operation OpList = NewOperation("GET", ops::kService, "", kJson, "", Body::None);
inline const Operation OpActivate = NewOperation("POST", ops::kService, "/%s/activate", kJson, kJson, Body::Json);
inline const Operation OpDeactivate = NewOperation("POST", ops::kService, "/%s/deactivate", kJson, "", Body::None);
inline const Operation OpGetMetricsToken = NewOperation("POST", ops::kService, "/%s/metrics/token", kJson, "", Body::None);
inline const Operation OpGetMetrics = NewOperation("POST", ops::kService, "/%s/metrics", kJson, kJson, Body::Text);
// Sends no Accept; its body is the multipart form of the upload encoder.
inline const Operation OpUploadFile = [] {
  Operation op = NewOperation("POST", ops::kService, "/custom/%s", "", kUploadContentType, Body::None);
  op.Marshaller = uploadFileMarshaller;
  return op;
}();
// clang-format on

// A version is a number or a tag such as "latest" or "active"; empty means none.
struct ControlPlaneClient {
  std::shared_ptr<velquarin::Client> BaseClient;

  [[nodiscard]] core::Result<Pipeline> Create(const CreateSqlPipelineRequest& request) const;
  [[nodiscard]] core::Result<Pipeline> CreateCustom(const CreateCustomPipelineRequest& request) const;
  [[nodiscard]] core::Result<Pipeline> Get(const std::string& id, const std::string& version,
                                           const std::string& view) const;
  // The id goes into the path, never into the body.
  [[nodiscard]] core::Result<Pipeline> Update(const UpdateSqlPipelineRequest& request) const;
  // Id and UseNewJobFile go into the path and query, never into the body.
  [[nodiscard]] core::Result<Pipeline> UpdateCustom(const UpdateCustomPipelineRequest& request) const;
  [[nodiscard]] core::Status Delete(const std::string& id) const;
  [[nodiscard]] core::Result<ListPipelinesResponse> List(std::int64_t pageSize, const std::string& pageToken) const;
  // Without a request the body is the JSON null.
  [[nodiscard]] core::Result<ActivateDeactivatePipelineResponse> Activate(
      const std::string& id, const std::string& version, bool force, std::optional<std::uint64_t> tasks,
      const std::optional<ActivatePipelineRequest>& request) const;
  [[nodiscard]] core::Result<ActivateDeactivatePipelineResponse> Deactivate(const std::string& id,
                                                                            const std::string& version,
                                                                            bool force) const;
  // The version is not sent.
  [[nodiscard]] core::Result<common::DataPlaneRequestAndToken> GetMetricsToken(const std::string& id,
                                                                               const std::string& version) const;
  [[nodiscard]] core::Result<common::DataPlaneRequestAndToken> GetFileUploadToken(const std::string& id,
                                                                                  const std::string& version) const;
};

struct DataPlaneClient {
  std::shared_ptr<velquarin::Client> BaseClient;

  // The version is not sent.
  [[nodiscard]] core::Result<v1alpha2::Metrics> GetMetrics(const std::string& id, const std::string& version,
                                                           const common::DataPlaneRequestAndToken& grant) const;
  // Sends the job file with the grant's request text as one multipart body,
  // reading the file while it is sent; a file that cannot be opened and
  // checked (JobFile::Open) sends nothing.
  [[nodiscard]] core::Status UploadFile(const common::DataPlaneRequestAndToken& grant, const std::string& id,
                                        const std::string& path) const;
  // As above, with a job file the caller opened before its first request.
  [[nodiscard]] core::Status UploadFile(const common::DataPlaneRequestAndToken& grant, const std::string& id,
                                        JobFilePtr file) const;

 private:
  [[nodiscard]] core::Status Upload(const common::DataPlaneRequestAndToken& grant, const std::string& id,
                                    FileUploadRequest request) const;
};

std::shared_ptr<ControlPlaneClient> NewControlPlaneClient(std::shared_ptr<velquarin::Client> client);
std::shared_ptr<DataPlaneClient> NewDataPlaneClient(std::shared_ptr<velquarin::Client> client);

}  // namespace velquarin::service::v1alpha2::pipeline
