/*
 * Options are executor steps. WithSchemaVersion builds one that sets response_schema_v, and Apply
 * runs a list of them in order.
 */
#include "sdk/service/v1alpha2/request/option.hpp"

namespace velquarin::service::v1alpha2::request {

Option WithSchemaVersion(std::string version) {
  // The version is moved into the lambda, so the option owns its own string.
  return [version = std::move(version)](OperationExecutor& executor) -> OperationExecutor& {
    return executor.AddQueryParam("response_schema_v", version);
  };
}

void Apply(const Options& options, OperationExecutor& executor) {
  for (const auto& option : options) option(executor);
}

}  // namespace velquarin::service::v1alpha2::request
