#pragma once
// pipeline get: one pipeline, at a version when one is asked for, and with
// the feature dp-metrics, live metrics from the data plane.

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

namespace velquarin::v1alpha2::pipeline {

using GetImpl = std::function<core::Status(std::ostream& out, std::ostream& err, formats::OutputFormat& format,
                                           const appconfig::ClientPtr& controlPlane,
                                           const appconfig::ClientPtr& dataPlane, const std::string& id,
                                           const std::string& version, const features::Features& featureFlags)>;

// A failure to get live metrics never fails the run: it is written to err as
// a "WARN: " line when the metrics policy reports it.
core::Status GetPipeline(std::ostream& out, std::ostream& err, formats::OutputFormat& format,
                         const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                         const std::string& id, const std::string& version, const features::Features& featureFlags);

std::unique_ptr<cli::Command> NewGetCommand(GetImpl action, const Factories& factories,
                                            std::shared_ptr<const features::Features> featureFlags);

}  // namespace velquarin::v1alpha2::pipeline
