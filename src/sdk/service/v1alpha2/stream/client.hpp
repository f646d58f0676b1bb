#pragma once
// The stream service: streams on the control plane, and clearing and
// previewing a stream on the data plane.

#include <cstdint>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "sdk/client.hpp"
#include "sdk/service/v1alpha2/common/data_plane.hpp"
#include "sdk/service/v1alpha2/request/option.hpp"
#include "sdk/service/v1alpha2/schema/schema.hpp"
#include "sdk/service/v1alpha2/stream/stream.hpp"

namespace velquarin::service::v1alpha2::stream {

using common::DataPlaneRequestAndToken;

struct ControlPlaneClient {
  std::shared_ptr<velquarin::Client> BaseClient;

  // The stream, whether the server created it or found it.
  [[nodiscard]] core::Result<stream::Stream> Create(const CreateStreamRequest& request) const;
  // Asks the server to accept an equivalent existing stream, or with
  // allowEvolution one whose schema may evolve, and tells which it was.
  [[nodiscard]] core::Result<EnsureStreamResponse> EnsureExists2(const CreateStreamRequest& request,
                                                                 bool allowEvolution) const;

  [[nodiscard]] core::Result<stream::Stream> GetWithOptions(const std::string& id,
                                                            const request::Options& options) const;
  [[nodiscard]] core::Result<stream::Stream> GetWithSchemaV2(const std::string& id) const;

  [[nodiscard]] core::Result<stream::Stream> UpdateWithOptions(const UpdateStreamRequest& request,
                                                               const request::Options& options) const;
  [[nodiscard]] core::Result<stream::Stream> UpdateWithSchemaV2(const UpdateStreamRequest& request) const;

  [[nodiscard]] core::Status Delete(const std::string& id) const;

  // One page; every parameter is sent, empty ones as empty values.
  [[nodiscard]] core::Result<ListStreamsResponse> List(std::int64_t pageSize, const std::string& pageToken,
                                                       const ResourceView& view,
                                                       const schema::Version& responseSchemaVersion) const;

  // Grants for the data-plane calls.
  [[nodiscard]] core::Result<DataPlaneRequestAndToken> GetClearToken(const std::string& id) const;
  [[nodiscard]] core::Result<DataPlaneRequestAndToken> GetPreviewToken(const std::string& id) const;

 private:
  [[nodiscard]] core::Result<EnsureStreamResponse> doCreate(const CreateStreamRequest& request,
                                                            const request::Options& options) const;
};

struct DataPlaneClient {
  std::shared_ptr<velquarin::Client> BaseClient;

  // The grant comes from GetClearToken.
  [[nodiscard]] core::Status Clear(const std::string& id, const DataPlaneRequestAndToken& grant) const;
  // The grant comes from GetPreviewToken; only its token is sent.
  [[nodiscard]] core::Result<StreamPreview> Preview(const std::string& id, const DataPlaneRequestAndToken& grant) const;
};

}  // namespace velquarin::service::v1alpha2::stream
