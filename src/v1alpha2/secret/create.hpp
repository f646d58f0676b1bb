/*
 * Declares secret create: CreateImpl is the shape of its action, CreateSecret is the action that
 * sends the request and formats the reply, and NewCreateCommand builds the command around whatever
 * action it is given, so a different action can be passed in its place.
 */
#pragma once
// secret create: a new secret's name and description; no value.

#include <functional>
#include <memory>
#include <ostream>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/secret/secret.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::secret {

using CreateImpl = std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                                              const appconfig::ClientPtr& controlPlane,
                                              const service::v1alpha2::secret::CreateSecretRequest& request)>;

core::Status CreateSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const service::v1alpha2::secret::CreateSecretRequest& request);

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::secret
