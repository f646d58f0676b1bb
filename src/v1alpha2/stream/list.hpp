#pragma once
// stream list: a command object that the configuration drives, listing every
// stream one page after another.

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

namespace velquarin::v1alpha2::stream {

class List final : public command::Command, public command::ConfigAware {
 public:
  static constexpr int kDefaultSize = 50;

  appconfig::ClientPtr Client;  // set by AcceptConfig
  std::int64_t Size = kDefaultSize;

  explicit List(std::ostream& out);

  // Builds the control-plane client and takes --size when it was given.
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  // Hands each stream of each page to the format as it comes; the first
  // request or format error ends the listing.
  core::Status Run() override;

  // The current format, a plain list table until --output chooses another.
  formats::OutputFormatPtr& Format() { return format; }
  void SetOut(std::ostream& w) { out = &w; }

 private:
  std::ostream* out;
  formats::OutputFormatPtr format;
};

std::shared_ptr<List> NewList(std::ostream& out);

// The list writes to the command's output writer (standard output unless the
// tree was given another).
std::unique_ptr<cli::Command> NewListCommand(std::shared_ptr<List> list, util::fs::FileSystemPtr fs,
                                             const appconfig::Environment& env);

}  // namespace velquarin::v1alpha2::stream
