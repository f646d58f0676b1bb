#pragma once
// The secret command group of the current API: create, get, update, list and
// delete of secrets' descriptions, and write, which stores a value through the
// data plane. No command reads a value back, and a value is never printed.

#include <memory>

#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha2/secret/create.hpp"  // IWYU pragma: export
#include "v1alpha2/secret/delete.hpp"  // IWYU pragma: export
#include "v1alpha2/secret/format.hpp"  // IWYU pragma: export
#include "v1alpha2/secret/get.hpp"     // IWYU pragma: export
#include "v1alpha2/secret/list.hpp"    // IWYU pragma: export
#include "v1alpha2/secret/update.hpp"  // IWYU pragma: export
#include "v1alpha2/secret/write.hpp"   // IWYU pragma: export

namespace velquarin::v1alpha2::secret {

// "secret" (alias "sec") with its subcommands, each given the real action and
// the standard factories.
std::unique_ptr<cli::Command> NewSecretCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env);

}  // namespace velquarin::v1alpha2::secret
