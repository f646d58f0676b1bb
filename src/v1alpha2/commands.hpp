#pragma once
// The command tree of the current API.

#include <memory>
#include <vector>

#include "cli/command.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha2 {

// The top-level commands, in this order: config, connection, login, pipeline,
// stream, secret, completion.
std::vector<std::unique_ptr<cli::Command>> Commands(const util::fs::FileSystemPtr& fs);

}  // namespace velquarin::v1alpha2
