#pragma once
// The pipeline command group of the current API.

#include <memory>

#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha2/pipeline/activate.hpp"
#include "v1alpha2/pipeline/create.hpp"
#include "v1alpha2/pipeline/delete.hpp"
#include "v1alpha2/pipeline/get.hpp"
#include "v1alpha2/pipeline/list.hpp"
#include "v1alpha2/pipeline/update.hpp"

namespace velquarin::v1alpha2::pipeline {

// "pipeline" (alias pl): create, get, delete, list, update, activate,
// deactivate, in this order.
std::unique_ptr<cli::Command> NewPipelineCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env);

}  // namespace velquarin::v1alpha2::pipeline
