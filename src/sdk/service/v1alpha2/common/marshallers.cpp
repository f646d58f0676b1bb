/*
 * Passes a text request value through unchanged; a value holding any other type fails with
 * "unhandled type".
 */
#include "sdk/service/v1alpha2/common/marshallers.hpp"

namespace velquarin::service::v1alpha2::common {

core::Result<std::string> NoopStringMarshaller(const RequestValue& value) {
  if (const auto* text = std::any_cast<std::string>(&value.value)) return *text;
  return core::Fail("unhandled type");
}

}  // namespace velquarin::service::v1alpha2::common
