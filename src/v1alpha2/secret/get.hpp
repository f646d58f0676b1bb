/*
 * Declares secret get: GetImpl is the shape of the action, GetSecret is the action that fetches
 * one secret by id and formats it, and NewGetCommand wraps whatever action it is given in the
 * command.
 */
#pragma once
// secret get: one secret's description; never its value.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::secret {

using GetImpl = std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                                           const appconfig::ClientPtr& controlPlane, const std::string& id)>;

core::Status GetSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                       const std::string& id);

std::unique_ptr<cli::Command> NewGetCommand(GetImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::secret
