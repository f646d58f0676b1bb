#pragma once
// The root command "velquarin": the build's version and one command tree,
// chosen by the environment's API version before anything is parsed.

#include <functional>
#include <memory>
#include <vector>

#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::root {

// The top-level commands of one API version, in the order help lists them,
// or the error that stopped their building.
using CommandTree = std::function<core::Result<std::vector<std::unique_ptr<cli::Command>>>(
    const util::fs::FileSystemPtr& fs, const appconfig::Environment& env)>;

// The trees of both API versions.
struct CommandTrees {
  CommandTree V1alpha2;  // the current API, used when the version is unset, empty or "v1alpha2"
  CommandTree V1alpha1;  // the legacy API, for "v1alpha1"
};

// Any other version gives the error "unsupported API version: %s" and no
// tree is built; a tree that cannot be built gives its error.
core::Result<std::unique_ptr<cli::Command>> NewRootCommand(const util::fs::FileSystemPtr& fs,
                                                           const appconfig::Environment& env,
                                                           const CommandTrees& trees);

// The same over the program's trees, v1alpha2::Commands and v1alpha1::Commands.
core::Result<std::unique_ptr<cli::Command>> NewRootCommand(const util::fs::FileSystemPtr& fs,
                                                           const appconfig::Environment& env);

}  // namespace velquarin::root
