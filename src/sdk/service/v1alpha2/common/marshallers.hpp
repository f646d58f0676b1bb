#pragma once

#include "sdk/operation.hpp"

namespace velquarin::service::v1alpha2::common {

// Sends a text request value unchanged: data-plane requests reach the wire
// exactly as the control plane issued them.
core::Result<std::string> NoopStringMarshaller(const RequestValue& value);

}  // namespace velquarin::service::v1alpha2::common
