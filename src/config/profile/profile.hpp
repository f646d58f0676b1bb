#pragma once
// The profile subgroup: list the configuration file's profiles and mark one
// of them active.

#include <iosfwd>
#include <memory>

#include "appconfig/config.hpp"
#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "command/command.hpp"
#include "core/error.hpp"
#include "util/fs/fs.hpp"
#include "util/line_reader.hpp"

namespace velquarin::config::profile {

class List final : public command::Command, public command::ConfigAware {
 public:
  appconfig::ConfigPtr Conf;
  std::ostream* out = nullptr;

  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  // The table of profiles and accounts with the active one marked; write
  // failures are not reported.
  core::Status Run() override;
};

class Activate final : public command::Command, public command::ConfigAware {
 public:
  appconfig::ConfigPtr Config;
  util::fs::FileSystemPtr fs;
  std::shared_ptr<util::LineReader> in;
  std::ostream* out = nullptr;

  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  // Asks for the name when no argument gives it, checks that the file has the
  // profile, and replaces the file whole with the new active profile.
  core::Status Run() override;
};

std::shared_ptr<List> NewList(std::ostream& out);
std::shared_ptr<Activate> NewActivate(util::fs::FileSystemPtr fs, std::istream& in, std::ostream& out);

std::unique_ptr<cli::Command> NewListCommand(std::shared_ptr<List> list, util::fs::FileSystemPtr fs,
                                             const appconfig::Environment& env);
std::unique_ptr<cli::Command> NewActivateCommand(std::shared_ptr<Activate> activate, util::fs::FileSystemPtr fs,
                                                 const appconfig::Environment& env);

// "profile" (alias "prof") with list and activate, over the process's standard streams.
std::unique_ptr<cli::Command> NewProfileCommand(util::fs::FileSystemPtr fs, const appconfig::Environment& env);

}  // namespace velquarin::config::profile
