#pragma once
// connection get: one connection with its v2 schema and, with the feature
// dp-metrics, live metrics from the data plane.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "features/features.hpp"
#include "formats/output_format.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::connection {

using GetImpl = std::function<core::Status(
    std::ostream& out, std::ostream& err, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
    const appconfig::ClientPtr& dataPlane, const std::string& id, const features::Features& featureFlags)>;

// A failure to get live metrics never fails the run: when the connection
// carries no metrics of its own it is written to err as a "WARN: " line.
core::Status GetConnection(std::ostream& out, std::ostream& err, formats::OutputFormat& format,
                           const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                           const std::string& id, const features::Features& featureFlags);

std::unique_ptr<cli::Command> NewGetCommand(GetImpl action, const Factories& factories,
                                            std::shared_ptr<const features::Features> featureFlags);

}  // namespace velquarin::v1alpha2::connection
