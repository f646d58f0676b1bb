#pragma once
// The listing as a command object, behind every list the configuration drives
// (stream and pipeline list of the current API, each list of the older API):
// AcceptConfig builds the control-plane client and takes --size, Run hands
// the pages to the current format.

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "appconfig/config.hpp"
#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "command/command.hpp"
#include "core/error.hpp"
#include "formats/output_format.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::command {

inline constexpr std::int64_t kDefaultListSize = 50;

// Writes every item of every page to out through format, asking for pages of
// pageSize items; the first request or format error ends the listing.
using ListPagesFunc = std::function<core::Status(std::ostream& out, formats::OutputFormat& format,
                                                 const appconfig::ClientPtr& controlPlane, std::int64_t pageSize)>;

class List final : public Command, public ConfigAware {
 public:
  // out: where the listing goes (the process's standard output in the
  // program); plain: the list table, the format until --output chooses another.
  List(std::ostream& out, formats::OutputFormatPtr plain, ListPagesFunc pages);

  // The control-plane client, then the page size: --size when it was given on
  // the command line, else kDefaultListSize. Any size is sent as it is.
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;

  // --output/-o over json, yaml and the plain table.
  void AddOutputFlag(cli::Command& command);

  appconfig::ClientPtr Client;  // set by AcceptConfig
  std::int64_t Size = kDefaultListSize;

 private:
  std::ostream& out;
  formats::OutputFormatPtr plain;
  formats::OutputFormatPtr format;
  ListPagesFunc pages;
};

// "list" (alias "ls") with the override flags, --output and --size, running
// list (NewObjectCommand).
std::unique_ptr<cli::Command> NewListCommand(std::string shortHelp, const std::shared_ptr<List>& list,
                                             util::fs::FileSystemPtr fs, const appconfig::Environment& env);

}  // namespace velquarin::command
