/*
 * Fixed operation records for the connection service. Each record holds a method, a base path, a
 * path template, two slots that are either kJson or empty, and a body kind. All are built once
 * during static initialization and shared by the control- and data-plane clients. The %s in a
 * template is filled by the id the caller adds as a path parameter.
 */
#pragma once
// The connection service's operation records. The last four are data-plane
// calls, whose body is the request text a control-plane token call issued.

#include <string_view>

#include "sdk/operation.hpp"
#include "sdk/service/v1alpha2/call.hpp"

namespace velquarin::service::v1alpha2::connection {

// Must stay above ops::kService and the Op records, because they read its BasePath while this
// header's inline variables are initialized in order.
inline const Metadata ServiceMetadata{"connection", "/v1alpha2/connections"};

namespace ops {
inline constexpr std::string_view kApi = "/v1alpha2";
inline constexpr std::string_view kExternal = "/v1alpha2/external";
// A reference, not a copy, so every operation uses ServiceMetadata's own BasePath string.
inline const std::string& kService = ServiceMetadata.BasePath;
}  // namespace ops

// clang-format off
inline const Operation OpCreate = NewOperation("POST", ops::kService, "", kJson, kJson, Body::Json);
inline const Operation OpRead = NewOperation("GET", ops::kService, "/%s", kJson, "", Body::None);
inline const Operation OpUpdate = NewOperation("PATCH", ops::kService, "/%s", kJson, kJson, Body::Json);
inline const Operation OpDelete = NewOperation("DELETE", ops::kService, "/%s", "", "", Body::None);
inline const Operation OpList = NewOperation("GET", ops::kService, "", kJson, "", Body::None);
inline const Operation OpActivate = NewOperation("POST", ops::kService, "/%s/activate", kJson, kJson, Body::Json);
inline const Operation OpDeactivate = NewOperation("POST", ops::kService, "/%s/deactivate", kJson, "", Body::None);
// Uses the bare /v1alpha2 base, giving /v1alpha2/connectivity-check/token with no connection id.
// The update variant below sits under the connection path, as in
// /v1alpha2/connections/<id>/connectivity-check/token.
inline const Operation OpGetCreateConnectivityCheckToken = NewOperation("POST", ops::kApi, "/connectivity-check/token", kJson, kJson, Body::Json);
inline const Operation OpGetUpdateConnectivityCheckToken = NewOperation("POST", ops::kService, "/%s/connectivity-check/token", kJson, kJson, Body::Json);
inline const Operation OpGetMetricsToken = NewOperation("POST", ops::kService, "/%s/metrics/token", kJson, "", Body::None);
inline const Operation OpGetScanResourcesToken = NewOperation("POST", ops::kExternal, "/scan-resources/token", kJson, kJson, Body::Json);
inline const Operation OpTranslateExternalTypes = NewOperation("POST", ops::kExternal, "/translate-types-from-external", kJson, kJson, Body::Json);
inline const Operation OpTranslateInternalTypes = NewOperation("POST", ops::kExternal, "/translate-types-to-external", kJson, kJson, Body::Json);
inline const Operation OpGetCreateResourcesToken = NewOperation("POST", ops::kExternal, "/create-resources/token", kJson, kJson, Body::Json);
// Body::Text means the body is the request text carried in the grant, not a JSON record built
// here. Unlike the other data-plane records, this one leaves the fourth slot empty, and the client
// calls it through CallNoContent.
inline const Operation OpRunConnectivityCheck = NewOperation("POST", ops::kApi, "/connectivity-check", "", kJson, Body::Text);
inline const Operation OpGetMetrics = NewOperation("POST", ops::kService, "/%s/metrics", kJson, kJson, Body::Text);
inline const Operation OpScanExternalResources = NewOperation("POST", ops::kExternal, "/scan-resources", kJson, kJson, Body::Text);
inline const Operation OpCreateExternalResources = NewOperation("POST", ops::kExternal, "/create-resources", kJson, kJson, Body::Text);
// clang-format on

}  // namespace velquarin::service::v1alpha2::connection
