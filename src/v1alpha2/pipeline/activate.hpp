#pragma once
// pipeline activate and deactivate: change a pipeline's target state, at a
// version when one is asked for, and show the short answer.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::pipeline {

using service::v1alpha2::pipeline::StartPosition;
using StartPositions = std::map<std::string, StartPosition>;  // by stream name

using ActivateImpl = std::function<core::Status(
    std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane, const std::string& id,
    const std::string& version, bool force, std::optional<std::uint64_t> tasks, std::optional<std::string> taskSize,
    const StartPositions& startPositions)>;

using DeactivateImpl = std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                                                  const appconfig::ClientPtr& controlPlane, const std::string& id,
                                                  const std::string& version, bool force)>;

// The body always carries start_positions (an empty object when none is
// given) and task_size (null when absent); tasks go into the query only when given.
core::Status ActivatePipeline(std::ostream& out, formats::OutputFormat& format,
                              const appconfig::ClientPtr& controlPlane, const std::string& id,
                              const std::string& version, bool force, std::optional<std::uint64_t> tasks,
                              std::optional<std::string> taskSize, const StartPositions& startPositions);

core::Status DeactivatePipeline(std::ostream& out, formats::OutputFormat& format,
                                const appconfig::ClientPtr& controlPlane, const std::string& id,
                                const std::string& version, bool force);

// A start position per stream given a value; its type is the one given for
// the same stream, else TAG. Types of streams without a value are dropped.
StartPositions BuildStartPositions(const std::map<std::string, std::string>& values,
                                   const std::map<std::string, std::string>& types);

std::unique_ptr<cli::Command> NewActivateCommand(ActivateImpl action, const Factories& factories);

std::unique_ptr<cli::Command> NewDeactivateCommand(DeactivateImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::pipeline
