#pragma once
// pipeline update: changes a pipeline's name, description, SQL, job
// arguments or job file. SQL sends an SQL update, job flags a custom one;
// a change of name or description alone asks the platform for the kind first.

#include <functional>
#include <memory>
#include <ostream>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"
#include "sdk/service/v1alpha2/pipeline/service.hpp"
#include "v1alpha2/pipeline/inputs.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::pipeline {

using service::v1alpha2::pipeline::UpdatePipelineRequest;

// jobFile: the request's job file, opened before any request was made; when
// it is nullptr while the request names one, the action opens it first itself.
using UpdateImpl = std::function<core::Status(
    std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
    const appconfig::ClientPtr& dataPlane, const UpdatePipelineRequest& request, const JobFilePtr& jobFile)>;

core::Status UpdatePipeline(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                            const appconfig::ClientPtr& dataPlane, const UpdatePipelineRequest& request,
                            const JobFilePtr& jobFile);

// SQL given: SQL; job file or arguments given: custom; else the stored
// pipeline's type, which must be one of the two.
core::Result<service::v1alpha2::pipeline::PipelineType> determineOrQueryType(
    const UpdatePipelineRequest& request, const service::v1alpha2::pipeline::ControlPlaneClient& pipelines);

std::unique_ptr<cli::Command> NewUpdateCommand(UpdateImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::pipeline
