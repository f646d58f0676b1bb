#pragma once
// pipeline create: a pipeline from an SQL statement, or from a custom job
// file that is uploaded through the data plane once the pipeline exists.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "cli/command.hpp"
#include "core/codec/record.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "v1alpha2/pipeline/inputs.hpp"
#include "v1alpha2/skeleton.hpp"

namespace velquarin::v1alpha2::pipeline {

struct CreatePipelineRequest {
  std::string Name;
  std::string Description;
  std::string Sql;
  std::string JobFile;  // a local path
  std::string JobArguments;

  // "name is required", then that exactly one of SQL and job file is needed,
  // joined by line breaks.
  [[nodiscard]] core::Status Validate() const;

  static constexpr auto Codec() {
    return codec::Record("pipeline.CreatePipelineRequest", codec::Field("name", &CreatePipelineRequest::Name),
                         codec::Field("description", &CreatePipelineRequest::Description).OmitEmpty(),
                         codec::Field("sql", &CreatePipelineRequest::Sql).OmitEmpty(),
                         codec::Field("job_file", &CreatePipelineRequest::JobFile).OmitEmpty(),
                         codec::Field("job_arguments", &CreatePipelineRequest::JobArguments).OmitEmpty());
  }
};

// jobFile: the request's job file, opened before any request was made; when
// it is nullptr for a custom pipeline, the action opens it first itself.
using CreateImpl = std::function<core::Status(
    std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
    const appconfig::ClientPtr& dataPlane, const CreatePipelineRequest& request, const JobFilePtr& jobFile)>;

// An SQL pipeline in one request; a custom pipeline in three: create, the
// job-file token for its latest version, the upload. The pipeline created
// first is shown, once the upload went through.
core::Status CreatePipeline(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& controlPlane,
                            const appconfig::ClientPtr& dataPlane, const CreatePipelineRequest& request,
                            const JobFilePtr& jobFile);

std::unique_ptr<cli::Command> NewCreateCommand(CreateImpl action, const Factories& factories);

}  // namespace velquarin::v1alpha2::pipeline
