#pragma once
// The connection command group of the current API.

#include <memory>

#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha2/connection/activate.hpp"  // IWYU pragma: export
#include "v1alpha2/connection/apply.hpp"     // IWYU pragma: export
#include "v1alpha2/connection/create.hpp"    // IWYU pragma: export
#include "v1alpha2/connection/delete.hpp"    // IWYU pragma: export
#include "v1alpha2/connection/format.hpp"    // IWYU pragma: export
#include "v1alpha2/connection/get.hpp"       // IWYU pragma: export
#include "v1alpha2/connection/list.hpp"      // IWYU pragma: export
#include "v1alpha2/connection/scan.hpp"      // IWYU pragma: export
#include "v1alpha2/connection/update.hpp"    // IWYU pragma: export

namespace velquarin::v1alpha2::connection {

// "connection" (alias "conn") with its subcommands, each given the real
// action, the standard configuration factory and the standard client factories.
std::unique_ptr<cli::Command> NewConnectionCommand(const util::fs::FileSystemPtr& fs,
                                                   const appconfig::Environment& env);

}  // namespace velquarin::v1alpha2::connection
