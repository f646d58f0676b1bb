/*
 * Declares the three connection command objects, which carry their own flag values, output stream
 * and format; the two operations handed to the shared delete and list commands; and the factories.
 * Each New*Command takes the object that a New* factory made, binds flags to its members and
 * registers its output flag on its format. NewConnectionCommand does this for all five and puts
 * them under one parent. Create and Update also keep the file system.
 */
#pragma once
// The legacy connection group: create, get, update, delete and list, each a
// command object behind its subcommand; delete and list are the tree's
// shared ones (v1alpha1::Delete, command::List).

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "appconfig/clients.hpp"
#include "appconfig/environment.hpp"
#include "cli/command.hpp"
#include "command/command.hpp"
#include "command/list.hpp"
#include "formats/output_format.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha1/object_command.hpp"

namespace velquarin::v1alpha1::connection {

// Holds the values a create run needs; Properties is bound to --prop, and out is a reference, so
// the stream must outlive the object.
class Create final : public command::Command, public command::ConfigAware {
 public:
  Create(util::fs::FileSystemPtr fs, std::ostream& out);
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;

  appconfig::ClientPtr Client;
  std::string Name;
  std::string Type;
  std::string Description;
  std::map<std::string, std::string> Properties;
  util::fs::FileSystemPtr fs;
  std::ostream& out;
  // Shared with the output flag registered in NewCreateCommand.
  formats::OutputFormatPtr format;
};

// Get keeps no file system, unlike Create and Update.
class Get final : public command::Command, public command::ConfigAware {
 public:
  explicit Get(std::ostream& out);
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;

  appconfig::ClientPtr Client;
  std::string Id;
  std::ostream& out;
  formats::OutputFormatPtr format;
};

class Update final : public command::Command, public command::ConfigAware {
 public:
  Update(util::fs::FileSystemPtr fs, std::ostream& out);
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;

  appconfig::ClientPtr Client;
  std::string Id;
  std::string Name;
  std::string Description;
  std::map<std::string, std::string> Properties;
  // Names passed with --delete-prop.
  std::vector<std::string> DeleteProperties;
  util::fs::FileSystemPtr fs;
  std::ostream& out;
  formats::OutputFormatPtr format;
};

// The deletion of one connection, for NewDelete.
core::Status DeleteConnection(const appconfig::ClientPtr& client, const std::string& id);
// Every connection, page after page, for NewList (command::ListPagesFunc).
core::Status ListConnections(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& client,
                             std::int64_t pageSize);

// Each factory makes the object that the matching New*Command then wraps; the two stay paired
// through the shared pointer.
std::shared_ptr<Create> NewCreate(util::fs::FileSystemPtr fs, std::ostream& out);
std::shared_ptr<Get> NewGet(std::ostream& out);
std::shared_ptr<Update> NewUpdate(util::fs::FileSystemPtr fs, std::ostream& out);
std::shared_ptr<v1alpha1::Delete> NewDelete(std::ostream& out);
std::shared_ptr<command::List> NewList(std::ostream& out);

// Returns a Result because marking name, type and prop required can fail; get and update have no
// required flags.
core::Result<std::unique_ptr<cli::Command>> NewCreateCommand(std::shared_ptr<Create> create, util::fs::FileSystemPtr fs,
                                                             const appconfig::Environment& env);
std::unique_ptr<cli::Command> NewGetCommand(std::shared_ptr<Get> get, util::fs::FileSystemPtr fs,
                                            const appconfig::Environment& env);
std::unique_ptr<cli::Command> NewUpdateCommand(std::shared_ptr<Update> update, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env);

// "connection", alias "conn": create, get, update, delete, list.
core::Result<std::unique_ptr<cli::Command>> NewConnectionCommand(const util::fs::FileSystemPtr& fs,
                                                                 const appconfig::Environment& env);

}  // namespace velquarin::v1alpha1::connection
