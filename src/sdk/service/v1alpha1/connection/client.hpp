#pragma once
// The legacy connection service, on the control plane only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "sdk/client.hpp"
#include "sdk/operation.hpp"
#include "sdk/service/v1alpha1/connection/connection.hpp"

namespace velquarin::service::v1alpha1::connection {

extern const Metadata ServiceMetadata;
extern const Operation OpCreate;
extern const Operation OpRead;
extern const Operation OpUpdate;
extern const Operation OpDelete;
extern const Operation OpList;

struct Client {
  std::shared_ptr<velquarin::Client> Client;

  [[nodiscard]] core::Result<Connection> Create(const CreateConnectionRequest& request) const;
  [[nodiscard]] core::Result<Connection> Get(const std::string& id) const;
  // PATCH on the request's Id; the body carries the id too.
  [[nodiscard]] core::Result<Connection> Update(const UpdateConnectionRequest& request) const;
  [[nodiscard]] core::Status Delete(const std::string& id) const;
  // One page; the page token is sent even when empty.
  [[nodiscard]] core::Result<ListConnectionsResponse> List(std::int64_t pageSize, const std::string& pageToken) const;
};

}  // namespace velquarin::service::v1alpha1::connection
