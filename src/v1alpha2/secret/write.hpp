#pragma once
// secret write: stores a secret's value through the data plane. The value
// appears in no error and no output.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::secret {

using WriteSecretImpl =
    std::function<core::Status(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                               const appconfig::ClientPtr& dataPlane, const std::string& id, const std::string& value)>;

// Asks the control plane for a grant, then sends the value's standard Base64
// form to the data plane.
core::Status WriteSecret(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                         const appconfig::ClientPtr& dataPlane, const std::string& id, const std::string& value);

std::unique_ptr<cli::Command> NewWriteSecretCommand(WriteSecretImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::secret
