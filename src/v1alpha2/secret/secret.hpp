#pragma once
// The secret command group of the current API: create, get, update, list and
// delete of secrets' descriptions, and write, which stores a value through the
// data plane. No command reads a value back, and a value is never printed.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "appconfig/environment.hpp"
#include "appconfig/options.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/secret/secret.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha2/secret/format.hpp"  // IWYU pragma: export

namespace velquarin::v1alpha2::secret {

namespace api = service::v1alpha2::secret;

using CreateImpl =
    std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                               const appconfig::ClientPtr& controlPlane, const api::CreateSecretRequest& request)>;
using GetImpl = std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                                           const appconfig::ClientPtr& controlPlane, const std::string& id)>;
using UpdateImpl =
    std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                               const appconfig::ClientPtr& controlPlane, const api::UpdateSecretRequest& request)>;
using ListImpl = std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                                            const appconfig::ClientPtr& controlPlane, int pageSize)>;
using DeleteImpl =
    std::function<core::Status(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id)>;
using WriteSecretImpl =
    std::function<core::Status(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                               const appconfig::ClientPtr& dataPlane, const std::string& id, const std::string& value)>;

core::Status CreateSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const api::CreateSecretRequest& request);
core::Status GetSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                       const std::string& id);
core::Status UpdateSecret(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                          const api::UpdateSecretRequest& request);
// Hands each secret of each page to the format as it comes; the first request
// or format error ends the listing.
core::Status ListSecrets(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                         int pageSize);
// Writes "Deleted secret <id>" with the id as the command received it.
core::Status DeleteSecret(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id);
// Asks the control plane for a grant, then sends the value's standard Base64
// form to the data plane. The value appears in no error and no output.
core::Status WriteSecret(std::ostream& out, const appconfig::ClientPtr& controlPlane,
                         const appconfig::ClientPtr& dataPlane, const std::string& id, const std::string& value);

// List always asks for pages of this size.
inline constexpr int kListPageSize = 50;

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory);
std::unique_ptr<cli::Command> NewGetCommand(GetImpl action, util::fs::FileSystemPtr fs,
                                            appconfig::ConfigFactory configFactory,
                                            appconfig::ControlPlaneClientFactory controlPlaneFactory);
std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory);
std::unique_ptr<cli::Command> NewListCommand(ListImpl action, util::fs::FileSystemPtr fs,
                                             appconfig::ConfigFactory configFactory,
                                             appconfig::ControlPlaneClientFactory controlPlaneFactory);
std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory);
std::unique_ptr<cli::Command> NewWriteSecretCommand(WriteSecretImpl action, util::fs::FileSystemPtr fs,
                                                    appconfig::ConfigFactory configFactory,
                                                    appconfig::ControlPlaneClientFactory controlPlaneFactory,
                                                    appconfig::DataPlaneClientFactory dataPlaneFactory);

// "secret" (alias "sec") with its subcommands, each given the real action, the
// standard configuration factory and the standard client factories.
std::unique_ptr<cli::Command> NewSecretCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env);

}  // namespace velquarin::v1alpha2::secret
