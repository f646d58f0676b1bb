#pragma once
// secret delete: removes a secret and confirms it by its id.

#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "v1alpha2/delete_command.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::secret {

using DeleteImpl = DeleteAction;

// Writes "Deleted secret <id>" with the id as the command received it.
core::Status DeleteSecret(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id);

std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::secret
