/*
 * Declares the legacy stream service: the operation records, defined once in client.cpp, and a
 * client that creates, reads, updates, deletes and pages through streams over a shared base
 * client.
 */
#pragma once
// The legacy stream service, on the control plane only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "sdk/client.hpp"
#include "sdk/operation.hpp"
#include "sdk/service/v1alpha1/stream/stream.hpp"

namespace velquarin::service::v1alpha1::stream {

extern const Metadata ServiceMetadata;
extern const Operation OpCreate;
extern const Operation OpGet;
extern const Operation OpUpdate;
extern const Operation OpDelete;
extern const Operation OpList;

struct Client {
  // Each method dereferences this pointer, so it must be set before any call.
  std::shared_ptr<velquarin::Client> Client;

  [[nodiscard]] core::Result<Stream> Create(const CreateStreamRequest& request) const;
  [[nodiscard]] core::Result<Stream> Get(const std::string& id) const;
  [[nodiscard]] core::Result<Stream> Update(const UpdateStreamRequest& request) const;
  [[nodiscard]] core::Status Delete(const std::string& id) const;
  [[nodiscard]] core::Result<ListStreamsResponse> List(std::int64_t pageSize, const std::string& pageToken) const;
};

}  // namespace velquarin::service::v1alpha1::stream
