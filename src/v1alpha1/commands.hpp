#pragma once
// The command tree of the legacy API.

#include <memory>
#include <vector>

#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha1 {

// The top-level commands, in this order: config, connection, login, pipeline,
// stream; a command that cannot be built is the error.
core::Result<std::vector<std::unique_ptr<cli::Command>>> Commands(const util::fs::FileSystemPtr& fs,
                                                                  const appconfig::Environment& env);

}  // namespace velquarin::v1alpha1
