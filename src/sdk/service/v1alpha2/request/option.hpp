#pragma once
// Per-call options that change an operation executor just before it runs.

#include <functional>
#include <string>
#include <vector>

#include "sdk/operation.hpp"

namespace velquarin::service::v1alpha2::request {

using Option = std::function<OperationExecutor&(OperationExecutor&)>;
using Options = std::vector<Option>;

// Asks the server to answer with the given schema version ("v1alpha2" or "v2").
Option WithSchemaVersion(std::string version);

// Applies the options in order.
void Apply(const Options& options, OperationExecutor& executor);

}  // namespace velquarin::service::v1alpha2::request
