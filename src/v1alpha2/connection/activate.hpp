#pragma once
// connection activate and deactivate: change a connection's target state
// and show the connection that comes back.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/connection/connection.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {

using service::v1alpha2::connection::StartPosition;

using ActivateImpl = std::function<core::Status(
    std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane, const std::string& id,
    bool force, std::optional<std::uint64_t> tasks, std::optional<std::string> taskSize,
    std::optional<StartPosition> startPosition)>;

using DeactivateImpl =
    std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                               const appconfig::ClientPtr& controlPlane, const std::string& id, bool force)>;

// Absent values are not sent: no task count, and null for the start
// position and the task size in the request body.
core::Status ActivateConnection(std::ostream& out, formats::OutputFormat& format,
                                const appconfig::ClientPtr& controlPlane, const std::string& id, bool force,
                                std::optional<std::uint64_t> tasks, std::optional<std::string> taskSize,
                                std::optional<StartPosition> startPosition);

core::Status DeactivateConnection(std::ostream& out, formats::OutputFormat& format,
                                  const appconfig::ClientPtr& controlPlane, const std::string& id, bool force);

std::unique_ptr<cli::Command> NewActivateCommand(ActivateImpl action, const Factories& factories);

std::unique_ptr<cli::Command> NewDeactivateCommand(DeactivateImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::connection
