#pragma once
// pipeline list: every pipeline, one page after another, as a command object
// that takes its configuration before it runs.

#include <cstdint>
#include <memory>
#include <ostream>

#include "appconfig/clients.hpp"
#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "command/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::v1alpha2::pipeline {

class List final : public command::Command, public command::ConfigAware {
 public:
  explicit List(std::ostream& out);

  // The control-plane client, and the page size from --size (50 without it).
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  // Hands each pipeline of each page to the format as it comes; the first
  // request or output failure ends the listing.
  core::Status Run() override;

  appconfig::ClientPtr Client;
  std::int64_t Size = 50;
  std::ostream& out;                // the process's standard output
  formats::OutputFormatPtr format;  // the plain list format until --output says otherwise
};

std::shared_ptr<List> NewList(std::ostream& out);

std::unique_ptr<cli::Command> NewListCommand(std::shared_ptr<List> list, util::fs::FileSystemPtr fs,
                                             const appconfig::Environment& env);

}  // namespace velquarin::v1alpha2::pipeline
