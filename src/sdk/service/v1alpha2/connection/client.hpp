#pragma once
// The connection service: connections on the control plane, and the
// data-plane calls that a control-plane token call authorises.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "sdk/client.hpp"
#include "sdk/service/v1alpha2/common/data_plane.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"
#include "sdk/service/v1alpha2/connection/external.hpp"
#include "sdk/service/v1alpha2/metrics.hpp"
#include "sdk/service/v1alpha2/request/option.hpp"

namespace velquarin::service::v1alpha2::connection {

using common::DataPlaneRequestAndToken;

struct ControlPlaneClient {
  std::shared_ptr<velquarin::Client> BaseClient;

  // Asks for the schema form the request carries ("v2" when it has none).
  [[nodiscard]] core::Result<Connection> Create(const CreateConnectionRequest& request) const;

  // `view` ("full", "basic") is sent only when not empty.
  [[nodiscard]] core::Result<Connection> GetWithOptions(const std::string& id, const std::string& view,
                                                        const request::Options& options) const;
  [[nodiscard]] core::Result<Connection> GetWithSchemaV2(const std::string& id, const std::string& view) const;

  // Asks for the schema form the request carries; for neither, sends no version.
  [[nodiscard]] core::Result<Connection> Update(const UpdateConnectionRequest& request) const;
  [[nodiscard]] core::Result<Connection> UpdateWithOptions(const UpdateConnectionRequest& request,
                                                           const request::Options& options) const;
  [[nodiscard]] core::Result<Connection> UpdateWithSchemaV2(const UpdateConnectionRequest& request) const;

  [[nodiscard]] core::Status Delete(const std::string& id) const;

  // One page; an empty token asks for the first.
  [[nodiscard]] core::Result<ListConnectionsResponse> List(std::int64_t pageSize, const std::string& pageToken) const;

  // Without a request record the body is the JSON null.
  [[nodiscard]] core::Result<Connection> ActivateWithOptions(const std::string& id, bool force,
                                                             std::optional<std::uint64_t> tasks,
                                                             const std::optional<ActivateConnectionRequest>& request,
                                                             const request::Options& options) const;
  [[nodiscard]] core::Result<Connection> ActivateWithSchemaV2(
      const std::string& id, bool force, std::optional<std::uint64_t> tasks,
      const std::optional<ActivateConnectionRequest>& request) const;
  [[nodiscard]] core::Result<Connection> DeactivateWithOptions(const std::string& id, bool force,
                                                               const request::Options& options) const;
  [[nodiscard]] core::Result<Connection> DeactivateWithSchemaV2(const std::string& id, bool force) const;

  // Grants for the data-plane calls.
  [[nodiscard]] core::Result<DataPlaneRequestAndToken> GetCreateConnectivityCheckToken(
      const CreateConnectionRequest& request) const;
  // The path takes `id`, not the request's own id.
  [[nodiscard]] core::Result<DataPlaneRequestAndToken> GetUpdateConnectivityCheckToken(
      const std::string& id, const UpdateConnectionRequest& request) const;
  [[nodiscard]] core::Result<DataPlaneRequestAndToken> GetMetricsToken(const std::string& id) const;
  [[nodiscard]] core::Result<DataPlaneRequestAndToken> GetScanExternalResourcesToken(
      const ScanExternalResourcesRequest& request) const;
  [[nodiscard]] core::Result<DataPlaneRequestAndToken> GetCreateExternalResourcesToken(
      const CreateExternalResourcesRequest& request) const;

  [[nodiscard]] core::Result<TranslateExternalTypesResponse> TranslateExternalTypes(
      const TranslateExternalTypesRequest& request) const;
  [[nodiscard]] core::Result<TranslateInternalTypesResponse> TranslateInternalTypes(
      const TranslateInternalTypesRequest& request) const;
};

// Each call consumes the grant of its matching token call.
struct DataPlaneClient {
  std::shared_ptr<velquarin::Client> BaseClient;

  [[nodiscard]] core::Status RunConnectivityCheck(const DataPlaneRequestAndToken& grant) const;
  [[nodiscard]] core::Result<v1alpha2::Metrics> GetMetrics(const std::string& id,
                                                           const DataPlaneRequestAndToken& grant) const;
  [[nodiscard]] core::Result<ScanExternalResourcesResponse> ScanExternalResources(
      const DataPlaneRequestAndToken& grant) const;
  [[nodiscard]] core::Result<CreateExternalResourcesResponse> CreateExternalResources(
      const DataPlaneRequestAndToken& grant) const;
};

std::shared_ptr<ControlPlaneClient> NewControlPlaneClient(std::shared_ptr<velquarin::Client> client);
std::shared_ptr<DataPlaneClient> NewDataPlaneClient(std::shared_ptr<velquarin::Client> client);

}  // namespace velquarin::service::v1alpha2::connection
