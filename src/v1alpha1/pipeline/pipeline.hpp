/*
 * Declares the pipeline command objects, their factories and their subcommand builders. Each
 * object keeps the client and the values AcceptConfig reads from the run's configuration as public
 * members, which Run then uses, so AcceptConfig must succeed before Run. The objects hold
 * references to the streams they were built with, which therefore have to outlive them. Activate
 * and Deactivate share Switch's fields and Run and differ only in what Activates returns.
 */
#pragma once
// The legacy pipeline group: create, get, delete, list, update, activate and
// deactivate, each a command object behind its subcommand.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "appconfig/clients.hpp"
#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "command/command.hpp"
#include "command/list.hpp"
#include "formats/output_format.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha1/object_command.hpp"

namespace velquarin::v1alpha1::pipeline {

// Returned by Get and Switch when Run finds no client, as after an AcceptConfig that failed before
// building it.
inline const core::Error ErrMissingClient = core::Error::Sentinel("missing client");

class Create final : public command::Command, public command::ConfigAware {
 public:
  Create(std::istream& in, std::ostream& out);
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;

  appconfig::ClientPtr Client;
  std::string Name;
  std::string Description;
  // Either the argument's text or all of standard input when the argument is "-".
  std::string Sql;
  // Read only by AcceptConfig, for an SQL argument of "-".
  std::istream& in;
  std::ostream& out;
  // Starts as the plain creation notice and is what Run formats the result with.
  formats::OutputFormatPtr format;
};

class Get final : public command::Command, public command::ConfigAware {
 public:
  explicit Get(std::ostream& out);
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;

  appconfig::ClientPtr Client;
  std::string Id;
  // Empty when --version was not given; passed to the service unchanged.
  std::string Version;
  std::ostream& out;
  formats::OutputFormatPtr format;
};

class Update final : public command::Command, public command::ConfigAware {
 public:
  Update(std::istream& in, std::ostream& out);
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;

  appconfig::ClientPtr Client;
  std::string Id;
  std::string Name;
  std::string Description;
  // Stays empty when only the id is given; an empty SQL with no flag is refused as nothing to
  // update.
  std::string Sql;
  std::istream& in;
  std::ostream& out;
};

// Activate and Deactivate differ only in the call they make.
class Switch : public command::Command, public command::ConfigAware {
 public:
  // Activate and Deactivate inherit this constructor through their using-declarations.
  explicit Switch(std::ostream& out) : out(out) {}
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;

  appconfig::ClientPtr Client;
  std::string Id;
  std::string Version;
  // True only when --force was given as the text "true".
  bool Force = false;
  std::ostream& out;

 protected:
  // Chooses whether Run calls Activate or Deactivate on the service.
  virtual bool Activates() const = 0;
};

class Activate final : public Switch {
 public:
  using Switch::Switch;

 protected:
  bool Activates() const override { return true; }
};

class Deactivate final : public Switch {
 public:
  using Switch::Switch;

 protected:
  bool Activates() const override { return false; }
};

// The deletion of one pipeline, for NewDelete.
core::Status DeletePipeline(const appconfig::ClientPtr& client, const std::string& id);
// Every pipeline, page after page, for NewList (command::ListPagesFunc).
core::Status ListPipelines(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& client,
                           std::int64_t pageSize);

// The factories return shared pointers because each builder takes its command object as one.
std::shared_ptr<Create> NewCreate(std::istream& in, std::ostream& out);
std::shared_ptr<Get> NewGet(std::ostream& out);
std::shared_ptr<v1alpha1::Delete> NewDelete(std::ostream& out);
std::shared_ptr<command::List> NewList(std::ostream& out);
std::shared_ptr<Update> NewUpdate(std::istream& in, std::ostream& out);
std::shared_ptr<Activate> NewActivate(std::ostream& out);
std::shared_ptr<Deactivate> NewDeactivate(std::ostream& out);

std::unique_ptr<cli::Command> NewCreateCommand(std::shared_ptr<Create> create, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env);
std::unique_ptr<cli::Command> NewGetCommand(std::shared_ptr<Get> get, util::fs::FileSystemPtr fs,
                                            const appconfig::Environment& env);
std::unique_ptr<cli::Command> NewUpdateCommand(std::shared_ptr<Update> update, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env);
std::unique_ptr<cli::Command> NewActivateCommand(std::shared_ptr<Activate> activate, util::fs::FileSystemPtr fs,
                                                 const appconfig::Environment& env);
std::unique_ptr<cli::Command> NewDeactivateCommand(std::shared_ptr<Deactivate> deactivate, util::fs::FileSystemPtr fs,
                                                   const appconfig::Environment& env);

// "pipeline", alias "pl": create, get, delete, list, update, activate, deactivate.
std::unique_ptr<cli::Command> NewPipelineCommand(const util::fs::FileSystemPtr& fs, const appconfig::Environment& env);

}  // namespace velquarin::v1alpha1::pipeline
