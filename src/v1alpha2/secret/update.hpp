/*
 * Declares secret update: UpdateImpl is the shape of the action, which takes an
 * UpdateSecretRequest; UpdateSecret is the action that sends it and formats the updated secret;
 * NewUpdateCommand builds the command around whichever action it receives.
 */
#pragma once
// secret update: changes a secret's name or description; not its value.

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

using UpdateImpl = std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                                              const appconfig::ClientPtr& controlPlane,
                                              const service::v1alpha2::secret::UpdateSecretRequest& request)>;

core::Status UpdateSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const service::v1alpha2::secret::UpdateSecretRequest& request);

// The command's plain format is PlainSecretUpdatedFormat, installed together with the request
// flags.
std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::secret
