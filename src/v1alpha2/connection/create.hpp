#pragma once
// connection create: the definition from flags and --file in command-line
// order, certificate properties resolved, the connectivity check on the data
// plane unless skipped, then the request to the control plane.

#include <functional>
#include <memory>
#include <ostream>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {

inline const core::Error ErrCreateFieldsRequired = core::Error::Sentinel("name, connector, and type are all required");

using CreateImpl = std::function<core::Status(
    std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
    const appconfig::ClientPtr& dataPlane, const service::v1alpha2::connection::CreateConnectionRequest& request,
    bool skipConnectivityCheck)>;

core::Status CreateConnection(std::ostream& out, formats::OutputFormat& format,
                              const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                              const service::v1alpha2::connection::CreateConnectionRequest& request,
                              bool skipConnectivityCheck);

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::connection
