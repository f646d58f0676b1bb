/*
 * Builds the fixed operation shapes of the legacy services on the current API's NewOperation, and
 * routes deletion through its no-content call. Each builder's path template follows the service's
 * base path, and its "/%s" is filled by the id that the call helpers add as a path parameter. The
 * fourth and fifth arguments are the Accept and content types, empty where none is sent.
 */
#include "sdk/service/v1alpha1/call.hpp"

namespace velquarin::service::v1alpha1 {

using v1alpha2::Body;
using v1alpha2::kJson;
using v1alpha2::NewOperation;

Operation NewCreateOperation(const Metadata& service) {
  return NewOperation("POST", service.BasePath, "", kJson, kJson, Body::Json);
}

Operation NewReadOperation(const Metadata& service) {
  return NewOperation("GET", service.BasePath, "/%s", kJson, "", Body::None);
}

Operation NewUpdateOperation(const Metadata& service) {
  return NewOperation("PATCH", service.BasePath, "/%s", kJson, kJson, Body::Json);
}

Operation NewDeleteOperation(const Metadata& service) {
  return NewOperation("DELETE", service.BasePath, "/%s", "", "", Body::None);
}

Operation NewListOperation(const Metadata& service) {
  return NewOperation("GET", service.BasePath, "", kJson, "", Body::None);
}

Operation NewActionOperation(const Metadata& service, std::string path) {
  return NewOperation("POST", service.BasePath, std::move(path), kJson, "", Body::None);
}

// 200 is the status handed over here, as for reads and updates; only CreateCall hands over 201.
core::Status DeleteCall(const Operation& op, const Client& client, const std::string& id) {
  return v1alpha2::CallNoContent(op, client, 200, v1alpha2::WithId(id));
}

}  // namespace velquarin::service::v1alpha1
