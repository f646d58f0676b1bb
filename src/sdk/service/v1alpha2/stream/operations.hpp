#pragma once
// The stream service's operation records; OpClear and OpPreview are data-plane
// calls.

#include <string_view>

#include "sdk/operation.hpp"
#include "sdk/service/v1alpha2/call.hpp"

namespace velquarin::service::v1alpha2::stream {

inline const Metadata ServiceMetadata{"streams", "/v1alpha2/streams"};

namespace ops {
inline const std::string& kService = ServiceMetadata.BasePath;
}  // namespace ops

// clang-format off
inline const Operation OpCreate = NewOperation("POST", ops::kService, "", kJson, kJson, Body::Json);
inline const Operation OpGet = NewOperation("GET", ops::kService, "/%s", kJson, "", Body::None);
inline const Operation OpUpdate = NewOperation("PATCH", ops::kService, "/%s", kJson, kJson, Body::Json);
inline const Operation OpDelete = NewOperation("DELETE", ops::kService, "/%s", "", "", Body::None);
inline const Operation OpList = NewOperation("GET", ops::kService, "", kJson, "", Body::None);
inline const Operation OpClear = NewOperation("POST", ops::kService, "/%s/clear", "", kJson, Body::Text);
inline const Operation OpGetStreamClearToken = NewOperation("POST", ops::kService, "/%s/clear/token", kJson, "", Body::None);
inline const Operation OpGetPreviewToken = NewOperation("POST", ops::kService, "/%s/preview/token", kJson, "", Body::None);
// The preview sends only the grant's token; its request text is never set.
inline const Operation OpPreview = NewOperation("GET", ops::kService, "/%s/preview", kJson, kJson, Body::Text);
// clang-format on

}  // namespace velquarin::service::v1alpha2::stream
