#pragma once
// The stream command group of the current API: create, list, get, delete,
// update, clear and preview. Each command takes its action, so that it can be
// built around another implementation.

#include <memory>

#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha2/stream/clear.hpp"    // IWYU pragma: export
#include "v1alpha2/stream/create.hpp"   // IWYU pragma: export
#include "v1alpha2/stream/delete.hpp"   // IWYU pragma: export
#include "v1alpha2/stream/format.hpp"   // IWYU pragma: export
#include "v1alpha2/stream/get.hpp"      // IWYU pragma: export
#include "v1alpha2/stream/list.hpp"     // IWYU pragma: export
#include "v1alpha2/stream/preview.hpp"  // IWYU pragma: export
#include "v1alpha2/stream/update.hpp"   // IWYU pragma: export

namespace velquarin::v1alpha2::stream {

// "stream" with its subcommands, each given the real action and the standard
// factories.
std::unique_ptr<cli::Command> NewStreamCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env);

}  // namespace velquarin::v1alpha2::stream
