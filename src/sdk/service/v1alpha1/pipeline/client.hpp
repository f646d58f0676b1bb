/*
 * Declares the legacy pipeline service client: operation shapes defined once in the matching
 * source file, and a Client that holds the shared velquarin client and calls through it in each
 * method. Besides create, read, update, delete and list, it offers Activate and Deactivate. Those
 * two answer with the pipeline's id, version and target state.
 */
#pragma once
// The legacy pipeline service, on the control plane only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/error.hpp"
#include "sdk/client.hpp"
#include "sdk/operation.hpp"
#include "sdk/service/v1alpha1/pipeline/pipeline.hpp"

namespace velquarin::service::v1alpha1::pipeline {

extern const Metadata ServiceMetadata;
extern const Operation OpCreate;
extern const Operation OpRead;
extern const Operation OpUpdate;
extern const Operation OpDelete;
extern const Operation OpList;
// POST on /{id}/activate and /{id}/deactivate, taking the same version and force parameters.
extern const Operation OpActivate;
extern const Operation OpDeactivate;

struct Client {
  std::shared_ptr<velquarin::Client> Client;

  [[nodiscard]] core::Result<Pipeline> Create(const CreatePipelineRequest& request) const;
  // `version` ("latest", "active" or a number) is sent only when not empty.
  [[nodiscard]] core::Result<Pipeline> Get(const std::string& id, const std::string& version) const;
  // PATCH on the request's Id, with the id carried in the body as well.
  [[nodiscard]] core::Result<Pipeline> Update(const UpdatePipelineRequest& request) const;
  [[nodiscard]] core::Status Delete(const std::string& id) const;
  // One page; unlike the version in Get, the page token is sent even when empty.
  [[nodiscard]] core::Result<ListPipelinesResponse> List(std::int64_t pageSize, const std::string& pageToken) const;
  // No body; `force` is always sent.
  [[nodiscard]] core::Result<ActivateDeactivatePipelineResponse> Activate(const std::string& id,
                                                                          const std::string& version, bool force) const;
  [[nodiscard]] core::Result<ActivateDeactivatePipelineResponse> Deactivate(const std::string& id,
                                                                            const std::string& version,
                                                                            bool force) const;
};

std::shared_ptr<pipeline::Client> NewClient(std::shared_ptr<velquarin::Client> client);

}  // namespace velquarin::service::v1alpha1::pipeline
