#pragma once
// The legacy stream group: create, list, get, delete and update, each a
// command object behind its subcommand. A schema is given as name=type field
// entries, properties as key=value pairs.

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
#include "sdk/service/v1alpha1/schema/schema.hpp"
#include "util/fs/fs.hpp"
#include "v1alpha1/object_command.hpp"

namespace velquarin::v1alpha1::stream {

class Create final : public command::Command, public command::ConfigAware {
 public:
  explicit Create(std::ostream& out);
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;

  appconfig::ClientPtr Client;
  std::string Name;
  std::string Type;
  std::string Description;
  std::string ConnectionId;
  std::vector<std::string> Schema;
  std::map<std::string, std::string> Properties;
  std::ostream& out;
  formats::OutputFormatPtr format;
};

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
  explicit Update(std::ostream& out);
  core::Status AcceptConfig(const appconfig::ConfigPtr& config) override;
  core::Status Run() override;

  appconfig::ClientPtr Client;
  std::string Id;
  std::string Name;
  std::string Type;
  std::string Description;
  std::string ConnectionId;
  std::vector<std::string> Schema;
  std::map<std::string, std::string> Properties;
  std::vector<std::string> DeleteProperties;
  std::ostream& out;
  formats::OutputFormatPtr format;
};

// Each "name=type" entry as a field, in order; an entry without
// exactly one "=" is refused whole.
core::Result<std::vector<service::v1alpha1::schema::Field>> ParseFields(const std::vector<std::string>& specs);

// The deletion of one stream, for NewDelete.
core::Status DeleteStream(const appconfig::ClientPtr& client, const std::string& id);
// Every stream, page after page, for NewList (command::ListPagesFunc).
core::Status ListStreams(std::ostream& out, formats::OutputFormat& format, const appconfig::ClientPtr& client,
                         std::int64_t pageSize);

std::shared_ptr<Create> NewCreate(std::ostream& out);
std::shared_ptr<command::List> NewList(std::ostream& out);
std::shared_ptr<Get> NewGet(std::ostream& out);
std::shared_ptr<v1alpha1::Delete> NewDelete(std::ostream& out);
std::shared_ptr<Update> NewUpdate(std::ostream& out);

core::Result<std::unique_ptr<cli::Command>> NewCreateCommand(std::shared_ptr<Create> create, util::fs::FileSystemPtr fs,
                                                             const appconfig::Environment& env);
std::unique_ptr<cli::Command> NewGetCommand(std::shared_ptr<Get> get, util::fs::FileSystemPtr fs,
                                            const appconfig::Environment& env);
std::unique_ptr<cli::Command> NewUpdateCommand(std::shared_ptr<Update> update, util::fs::FileSystemPtr fs,
                                               const appconfig::Environment& env);

// "stream": create, list, get, delete, update.
core::Result<std::unique_ptr<cli::Command>> NewStreamCommand(const util::fs::FileSystemPtr& fs,
                                                             const appconfig::Environment& env);

}  // namespace velquarin::v1alpha1::stream
