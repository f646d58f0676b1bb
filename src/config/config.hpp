#pragma once
// The config group: setup writes a new configuration file for an account from
// a fixed template; the profile subgroup lists and switches profiles.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "appconfig/config.hpp"
#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "command/command.hpp"
#include "core/error.hpp"
#include "core/time.hpp"
#include "util/fs/fs.hpp"

namespace velquarin::config {

// The current user as the user database knows it.
struct UserInfo {
  std::string Username;
  std::string HomeDir;
};

// Looks up the process's real user id.
core::Result<UserInfo> CurrentUser();

class Setup final : public command::Command, public command::ConfigAware {
 public:
  std::string User;
  core::Time GeneratedTime;
  std::string Version;
  std::string Profile;
  std::string Account;
  std::string OutputFile;  // "-" writes to out
  bool Force = false;
  util::fs::FileSystemPtr fs;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;  // the command's error writer: where a wait for the file's lock is told
  // The user database and the clock; tests fix them.
  std::function<core::Result<UserInfo>()> lookupUser = CurrentUser;
  std::function<core::Time()> now = [] { return core::Time::Now().Local(); };

  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;
};

// The file the template renders: ten lines naming the user, the time, the
// version, the profile (twice) and the account, the last three quoted where
// they would not read back as the same text.
std::string RenderSetupTemplate(const Setup& setup);

std::shared_ptr<Setup> NewSetup(util::fs::FileSystemPtr fs, std::ostream& out);

// "setup <account>" with --profile, --output/-o and --force; no configuration file is read.
std::unique_ptr<cli::Command> NewSetupCommand(std::shared_ptr<Setup> setup);
std::unique_ptr<cli::Command> NewSetupCommand(util::fs::FileSystemPtr fs, std::ostream& out);

// "config" (alias "conf") with setup and profile, over the process's standard streams.
std::unique_ptr<cli::Command> NewConfigCommand(util::fs::FileSystemPtr fs, const appconfig::Environment& env);

}  // namespace velquarin::config
