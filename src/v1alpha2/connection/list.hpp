#pragma once
// connection list: every connection, one page after another.

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {

using ListImpl = std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                                            const appconfig::ClientPtr& controlPlane, std::int64_t pageSize)>;

// Hands each connection of each page to the format as it comes; the first
// request or format error ends the listing.
core::Status ListConnections(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                             std::int64_t pageSize);

std::unique_ptr<cli::Command> NewListCommand(ListImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::connection
