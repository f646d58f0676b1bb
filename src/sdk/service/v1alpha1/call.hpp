#pragma once
// The call pattern the three legacy services share: the current API's
// pattern without request options, on a service's fixed operation shapes.

#include <cstdint>
#include <string>

#include "sdk/operation.hpp"
#include "sdk/service/v1alpha2/call.hpp"

namespace velquarin::service::v1alpha1 {

// POST on the base path, JSON both ways.
Operation NewCreateOperation(const Metadata& service);
// GET /{id}.
Operation NewReadOperation(const Metadata& service);
// PATCH /{id}, JSON both ways.
Operation NewUpdateOperation(const Metadata& service);
// DELETE /{id}, no Accept.
Operation NewDeleteOperation(const Metadata& service);
// GET on the base path.
Operation NewListOperation(const Metadata& service);
// POST on `path` with no body, answered with JSON.
Operation NewActionOperation(const Metadata& service, std::string path);

template <class T, class Request>
core::Result<T> CreateCall(const Operation& op, const Client& client, const Request& request) {
  return v1alpha2::Call<T>(op, client, 201, [&](OperationExecutor& executor) { executor.SetRequest(request); });
}

template <class T>
core::Result<T> GetCall(const Operation& op, const Client& client, const std::string& id) {
  return v1alpha2::Call<T>(op, client, 200, v1alpha2::WithId(id));
}

template <class T, class Request>
core::Result<T> UpdateCall(const Operation& op, const Client& client, const std::string& id, const Request& request) {
  return v1alpha2::Call<T>(op, client, 200,
                           [&](OperationExecutor& executor) { executor.AddPathParam(id).SetRequest(request); });
}

core::Status DeleteCall(const Operation& op, const Client& client, const std::string& id);

template <class T>
core::Result<T> ListCall(const Operation& op, const Client& client, std::int64_t pageSize,
                         const std::string& pageToken) {
  return v1alpha2::Call<T>(op, client, 200, [&](OperationExecutor& executor) {
    executor.AddQueryParam("page_size", pageSize).AddQueryParam("page_token", pageToken);
  });
}

}  // namespace velquarin::service::v1alpha1
