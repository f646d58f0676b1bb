#pragma once
// The command tree of the current API.

#include <memory>
#include <vector>

#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha2 {

// The top-level commands, in this order: config, connection, login, pipeline,
// stream, secret, completion. The resource file flags are shown in help when
// the environment switches the feature resource-files on.
std::vector<std::unique_ptr<cli::Command>> Commands(const util::fs::FileSystemPtr& fs,
                                                    const appconfig::Environment& env);

}  // namespace velquarin::v1alpha2
