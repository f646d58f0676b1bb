#pragma once
// stream clear: removes a stream's records through the data plane.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::stream {

using ClearImpl = std::function<core::Status(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                                             const appconfig::ClientPtr& dataPlane, const std::string& id)>;

// A clear token from the control plane, then the clear on the data plane;
// writes "Cleared stream <id>".
core::Status ClearStream(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                         const appconfig::ClientPtr& dataPlane, const std::string& id);

std::unique_ptr<cli::Command> NewClearCommand(ClearImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::stream
