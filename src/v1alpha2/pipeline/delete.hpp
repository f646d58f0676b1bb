/*
 * Declares the pipeline delete action and the command that runs it; DeleteImpl has the same shape
 * as DeletePipeline, so any function of that shape can be handed to the command.
 */
#pragma once
// pipeline delete: removes a pipeline and confirms it with the id as given.

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "appconfig/options.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha2::pipeline {

using DeleteImpl =
    std::function<core::Status(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id)>;

// Its output and failure are those of command::DeleteAndConfirm for the kind "pipeline" and this
// id.
core::Status DeletePipeline(std::ostream& out, const appconfig::ClientPtr& controlPlane, const std::string& id);

std::unique_ptr<cli::Command> NewDeleteCommand(DeleteImpl action, util::fs::FileSystemPtr fs,
                                               appconfig::ConfigFactory configFactory,
                                               appconfig::ControlPlaneClientFactory controlPlaneFactory);

}  // namespace velquarin::v1alpha2::pipeline
