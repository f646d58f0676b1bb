#pragma once
// What the pipeline subcommands that act on an existing pipeline keep for one
// run, and the flags they share.

#include <memory>
#include <string>

#include "cli/command.hpp"
#include "sdk/service/v1alpha2/pipeline/pipeline.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha2/target.hpp"

namespace velquarin::v1alpha2::pipeline {

using ExistingPipeline = ExistingResource<service::v1alpha2::pipeline::Pipeline>;

inline std::shared_ptr<ExistingPipeline> AcceptExistingPipeline(cli::Command& command, util::fs::FileSystemPtr fs) {
  return AcceptExisting<service::v1alpha2::pipeline::Pipeline>(command, std::move(fs));
}

// --version: a number or a tag; empty asks for none. The command's own flag,
// not the program's version request.
inline std::string& AddVersionFlag(cli::Command& command) {
  return command.Flags().String("version", "", "", "pipeline version, either a tag (latest, active) or a number");
}

// --force of activate and deactivate, with the same text on both.
inline bool& AddForceFlag(cli::Command& command) {
  return command.Flags().Bool("force", "", false, "if force is set, activate a pipeline without restoring states");
}

}  // namespace velquarin::v1alpha2::pipeline
