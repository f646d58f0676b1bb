#pragma once
// The pipeline command group of the current API.

#include <memory>

#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha2/pipeline/activate.hpp"     // IWYU pragma: export
#include "v1alpha2/pipeline/create.hpp"       // IWYU pragma: export
#include "v1alpha2/pipeline/delete.hpp"       // IWYU pragma: export
#include "v1alpha2/pipeline/format.hpp"       // IWYU pragma: export
#include "v1alpha2/pipeline/get.hpp"          // IWYU pragma: export
#include "v1alpha2/pipeline/list.hpp"         // IWYU pragma: export
#include "v1alpha2/pipeline/sql_preview.hpp"  // IWYU pragma: export
#include "v1alpha2/pipeline/update.hpp"       // IWYU pragma: export

namespace velquarin::v1alpha2::pipeline {

// "pipeline" (alias pl): create, get, delete, list, update, activate,
// deactivate and preview, in this order, each given the real action and the
// standard factories.
std::unique_ptr<cli::Command> NewPipelineCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env);

}  // namespace velquarin::v1alpha2::pipeline
