#pragma once
// Commands written as objects: Run, and optionally AcceptConfig, which takes
// the run's configuration first. BindCommandRunner turns such an object into
// the action of a command of the command line.

#include <memory>
#include <vector>

#include "appconfig/config.hpp"
#include "cli/command.hpp"
#include "core/error.hpp"

namespace velquarin::command {

class Command {
 public:
  virtual ~Command() = default;
  virtual core::Status Run() = 0;
};

class ConfigAware {
 public:
  virtual ~ConfigAware() = default;
  virtual core::Status AcceptConfig(const appconfig::ConfigPtr& config) = 0;
};

inline const core::Error ErrWrongNumberOfArgs = core::Error::Sentinel("wrong number of args");

// The action that builds the run's configuration (the flags given and the
// positional arguments, then options in their order), hands it to the object
// when it is ConfigAware, and runs it. The first error is the result; the
// object sees the positional arguments only through the configuration's Args.
cli::RunFunc BindCommandRunner(std::shared_ptr<Command> object, std::vector<appconfig::ConfigOption> options);

}  // namespace velquarin::command
