#pragma once
// What create and update share: the SQL text of a positional argument, and
// the job file, opened before the first request so that a file that cannot
// be sent changes nothing on the platform, then uploaded.

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

#include "appconfig/clients.hpp"
#include "core/error.hpp"
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"
#include "sdk/service/v1alpha2/pipeline/upload.hpp"

namespace velquarin::v1alpha2::pipeline {

using service::v1alpha2::pipeline::JobFilePtr;

// The argument at index, when given, replaces sql; "-" stands for everything
// the input holds, unchanged (a final newline included). More arguments than
// that are command::ErrWrongNumberOfArgs, before the input is read. A failed
// read is the read's error.
core::Status TakeSqlArgument(const std::vector<std::string>& args, std::size_t index, std::istream& in,
                             std::string& sql);

// The job file at path opened and checked; nullptr for an empty path.
core::Result<JobFilePtr> OpenJobFile(const std::string& path);

// The job file of the pipeline's latest version: a token from the control
// plane, then the upload through the data plane.
core::Status UploadJobFile(const appconfig::ClientPtr& controlPlane, const appconfig::ClientPtr& dataPlane,
                           const service::v1alpha2::pipeline::Pipeline& pipeline, const JobFilePtr& jobFile);

}  // namespace velquarin::v1alpha2::pipeline
